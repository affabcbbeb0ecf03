#pragma once

namespace mosaro {

// How many pixels of a picture make an inch, across and down, as its file says; 0 when the
// file does not say.
struct TResolution {
    double X = 0;
    double Y = 0;

    bool Known() const { return X > 0 && Y > 0; }
    friend bool operator==(const TResolution&, const TResolution&) = default;
};

enum class TDensityUnit { Inch, Centimetre, Metre };

// A resolution from pixels per unit; unknown unless both densities are above 0.
inline TResolution ResolutionFromDensity(TDensityUnit unit, double x, double y) {
    if (!(x > 0) || !(y > 0)) {
        return {};
    }
    // The length of an inch in the unit.
    const double perInch = unit == TDensityUnit::Inch         ? 1.0
                           : unit == TDensityUnit::Centimetre ? 2.54
                                                              : 0.0254;
    return {x * perInch, y * perInch};
}

} // namespace mosaro
