#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mosaro {

// Bytes that the workers preparing pictures may hold at once. A worker reserves what its
// picture is expected to need before decoding it and waits while others hold too much, so
// that more workers do not multiply the largest memory a job takes. A reservation larger than
// the whole budget is granted when nothing else is held: such a picture runs alone, never
// waits for ever.
class TMemoryBudget {
public:
    // What a job's workers may hold at once unless told otherwise.
    static constexpr std::uint64_t DefaultBytes = std::uint64_t{1} << 30;

    // Bytes held until the reservation ends (it is released when destroyed).
    class TReservation {
    public:
        TReservation() = default;
        TReservation(TReservation&& other) noexcept;
        TReservation& operator=(TReservation&& other) noexcept;
        TReservation(const TReservation&) = delete;
        TReservation& operator=(const TReservation&) = delete;
        ~TReservation();

        std::uint64_t Bytes() const { return FBytes; }
        void Release();

    private:
        friend class TMemoryBudget;
        TReservation(TMemoryBudget& budget, std::uint64_t bytes)
            : FBudget(&budget), FBytes(bytes) {}

        TMemoryBudget* FBudget = nullptr;
        std::uint64_t FBytes = 0;
    };

    explicit TMemoryBudget(std::uint64_t limit = DefaultBytes) : FLimit(limit) {}
    TMemoryBudget(const TMemoryBudget&) = delete;
    TMemoryBudget& operator=(const TMemoryBudget&) = delete;

    // Waits until the bytes fit beside what is held (or nothing is held), then holds them.
    TReservation Reserve(std::uint64_t bytes);

    std::uint64_t Limit() const { return FLimit; }
    // What is held now, the most held at any time, and how many reservations wait.
    std::uint64_t Held() const;
    std::uint64_t Peak() const;
    unsigned Waiting() const;

private:
    void Give(std::uint64_t bytes);

    const std::uint64_t FLimit;
    mutable std::mutex FLock;
    std::condition_variable FFreed;
    std::uint64_t FHeld = 0;
    std::uint64_t FPeak = 0;
    unsigned FWaiting = 0;
};

} // namespace mosaro
