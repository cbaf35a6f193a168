// The stored error sets as the questions before they are cleared name them.
#include "errors/StoredErrors.h"

namespace latticor {

// Each field is compared with 0 on its own, so values of opposite sign do not cancel. A new
// numeric field has to be added here, or a set holding only that number would count as empty.
bool NumbersIn(const TSystemDipoleErrors& e) {
    return e.AxialShift != 0 || e.DipoleTilt != 0 || e.QuadShiftX != 0 || e.QuadShiftZ != 0 || e.ExcitationX != 0 ||
           e.ExcitationZ != 0 || e.SeriesKickX1 != 0 || e.SeriesKickZ1 != 0 || e.SeriesKickX2 != 0 ||
           e.SeriesKickZ2 != 0 || e.SeriesKickX3 != 0 || e.SeriesKickZ3 != 0;
}
bool NumbersIn(const TSystemQuadErrors& e) {
    return e.SextShiftX != 0 || e.Excitation != 0 || e.SeriesKick1 != 0 || e.SeriesKick2 != 0 || e.SeriesKick3 != 0;
}
bool NumbersIn(const TSystemSkewErrors& e) {
    return e.SextShiftZ != 0 || e.QuadTilt != 0 || e.SkewExcitation != 0 || e.SeriesKick1 != 0 ||
           e.SeriesKick2 != 0 || e.SeriesKick3 != 0;
}
bool NumbersIn(const TSystemMisalignErrors& e) {
    return e.ShiftX != 0 || e.AngleX != 0 || e.ShiftZ != 0 || e.AngleZ != 0 || e.Tilt != 0;
}

// Callers pick a text by its index, so the order must stay, and a kind without numbers must keep
// its place as an empty text.
std::vector<std::string> StoredKickNumbersTexts() {
    const TSettings& s = Settings;
    return {StoredNumbersText(s.RandomDipoleErrors, s.SystemDipoleErrors, "dipole errors"),
            StoredNumbersText(s.RandomQuadErrors, s.SystemQuadErrors, "quadrupole errors"),
            StoredNumbersText(s.RandomSkewErrors, s.SystemSkewErrors, "skew quadrupole errors")};
}

// Joins both sets in one text, which is empty when neither holds a number.
std::string StoredMisalignNumbersText() {
    return StoredNumbersText(Settings.RandomMisalignErrors, Settings.SystemMisalignErrors, "misalignments");
}

}  // namespace latticor
