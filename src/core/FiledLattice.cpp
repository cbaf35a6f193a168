// The record of the lattice as its file holds it.
#include "core/FiledLattice.h"

#include <array>
#include <string>
#include <string_view>

#include "core/Globals.h"
#include "core/LatticeFile.h"

namespace latticor {

namespace {

// The Twiss functions at the entrance that the lattice file keeps, in the writer's order.
constexpr std::array<PosTable*, 10> EntryTables = {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ,
                                                    &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong, &AlphaLong};
using TEntryValues = std::array<double, EntryTables.size()>;

TEntryValues EntryValues() {
    TEntryValues v{};
    for (std::size_t k = 0; k < EntryTables.size(); ++k) v[k] = (*EntryTables[k])[1];
    return v;
}

// A ring or matched section takes its entrance values from its periodic solution.
bool TreatedAsPeriodic() { return TreatedAs.view() == "circular machine" || TreatedAs.view() == "matched section"; }

// The derived parts of the lattice set to fixed values while the text is made, and given back after.
class TDerivedPartsAside {
public:
    TDerivedPartsAside()
        : treatedAs_(TreatedAs), checked_(LatticeChecked), compressed_(LatticeCompressed),
          confirmed_(BeamIonConfirmed), bunched_(BunchedBeam), entry_(EntryValues()) {
        TreatedAs = "";
        LatticeChecked = LatticeCompressed = BeamIonConfirmed = BunchedBeam = false;
        for (PosTable* t : EntryTables) (*t)[1] = 0.0;
    }
    ~TDerivedPartsAside() {
        TreatedAs = treatedAs_;
        LatticeChecked = checked_;
        LatticeCompressed = compressed_;
        BeamIonConfirmed = confirmed_;
        BunchedBeam = bunched_;
        for (std::size_t k = 0; k < EntryTables.size(); ++k) (*EntryTables[k])[1] = entry_[k];
    }
    TDerivedPartsAside(const TDerivedPartsAside&) = delete;
    TDerivedPartsAside& operator=(const TDerivedPartsAside&) = delete;

private:
    decltype(TreatedAs) treatedAs_;
    bool checked_, compressed_, confirmed_, bunched_;
    TEntryValues entry_;
};

// The text of the lattice file as a save writes it now, without its first line (the date of the run, which a
// later day changes) and with the derived parts set aside.
std::string ComparableText() {
    const TDerivedPartsAside aside;
    // In place: a long notebook makes the text large, and a second copy of it would double what it costs.
    std::string text = LatticeFileText(4.0, false, 0);
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) return {};
    text.erase(0, end + 1);
    return text;
}

struct TFiled {
    bool Known = false;
    std::string Text;
    TEntryValues Entry{};
};
TFiled Filed;

}  // namespace

void NoteLatticeFiled() {
    Filed.Text = ComparableText();
    Filed.Entry = EntryValues();
    Filed.Known = true;
}

void NoteLatticeFiledInPart() {
    // Known, with no text: no lattice compares equal to it.
    Filed = TFiled{};
    Filed.Known = true;
}

void ForgetLatticeFiled() { Filed = TFiled{}; }

bool LatticeFiledKnown() { return Filed.Known; }

bool LatticeAsFiled() {
    if (!Filed.Known) return false;
    if (!TreatedAsPeriodic() && EntryValues() != Filed.Entry) return false;
    return !Filed.Text.empty() && ComparableText() == Filed.Text;
}

}  // namespace latticor
