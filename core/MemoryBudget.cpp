/*
 * Reserve blocks under the mutex until the request fits or nothing is held, then adds it to the
 * held total and the peak. A reservation hands its bytes back through Give once: on Release, on
 * destruction, or when a move overwrites it. A move empties its source.
 */
#include "core/MemoryBudget.h"

#include <algorithm>
#include <utility>

namespace mosaro {

TMemoryBudget::TReservation::TReservation(TReservation&& other) noexcept
    : FBudget(std::exchange(other.FBudget, nullptr)), FBytes(std::exchange(other.FBytes, 0)) {}

TMemoryBudget::TReservation& TMemoryBudget::TReservation::operator=(TReservation&& other) noexcept {
    if (this != &other) {
        Release();
        FBudget = std::exchange(other.FBudget, nullptr);
        FBytes = std::exchange(other.FBytes, 0);
    }
    return *this;
}

TMemoryBudget::TReservation::~TReservation() {
    Release();
}

void TMemoryBudget::TReservation::Release() {
    if (FBudget != nullptr) {
        std::exchange(FBudget, nullptr)->Give(std::exchange(FBytes, 0));
    }
}

TMemoryBudget::TReservation TMemoryBudget::Reserve(std::uint64_t bytes) {
    std::unique_lock<std::mutex> lock(FLock);
    ++FWaiting;
    // FHeld <= FLimit is tested first so that FLimit - FHeld cannot wrap after an oversized
    // reservation, granted on an empty budget, has pushed the total past the limit.
    FFreed.wait(lock, [&] { return FHeld == 0 || (FHeld <= FLimit && bytes <= FLimit - FHeld); });
    --FWaiting;
    FHeld += bytes;
    FPeak = std::max(FPeak, FHeld);
    return {*this, bytes};
}

void TMemoryBudget::Give(std::uint64_t bytes) {
    {
        const std::lock_guard<std::mutex> guard(FLock);
        FHeld -= bytes;
    }
    FFreed.notify_all();
}

std::uint64_t TMemoryBudget::Held() const {
    const std::lock_guard<std::mutex> guard(FLock);
    return FHeld;
}

std::uint64_t TMemoryBudget::Peak() const {
    const std::lock_guard<std::mutex> guard(FLock);
    return FPeak;
}

unsigned TMemoryBudget::Waiting() const {
    const std::lock_guard<std::mutex> guard(FLock);
    return FWaiting;
}

} // namespace mosaro
