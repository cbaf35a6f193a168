// The export catalogue and its file writers. Columns are read at the running row r (the multi-turn stores), at
// the unit position p = r - t of the row's turn offset t, or at the condensed position q, as each box needs.
#include "exchange/WritData.h"

#include <functional>
#include <stdexcept>

#include "beam/OrbitGeometry.h"
#include "core/Accessors.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

namespace {

// Where a row reads its columns.
struct TPlace {
    // Rows and positions count from 1. ColumnFileText fills a condensed row by an unnamed list, so
    // the order r, p, t, distance must stay as it is.
    int r = 1, p = 1, t = 0;
    double distance = 0;  // from the start of the first turn to the entrance of the row's unit [m]
};

// A column appends its cell (the text and the separator) to the line.
using TCellWriter = std::function<void(const TPlace&, std::string&)>;

// One entry of the catalogue. Titles makes the header and Cells makes the rows, so both must give
// the same number of columns in the same order, or the values shift under the wrong titles.
// Enabled is a function because the status it reads changes while the catalogue stays.
struct TBox {
    int Box;
    int Group;
    const char* Caption;
    std::function<bool()> Enabled;
    std::vector<std::string> Titles;
    std::function<void(const TPlace&, char, std::string&)> Cells;
};

bool Flag(int f) { return StatusFlags[f]; }
bool LatticeReady() { return Flag(LatticePresent) && LatticeChecked; }

// The separator follows the cell instead of standing between cells, so every line ends with one
// before its CR LF. The header is built the same way.
void Real(std::string& line, double x, char sep) {
    line += Real23(x);
    line += sep;
}
void Int(std::string& line, long long n, char sep) {
    line += std::to_string(n);
    line += sep;
}
void Quoted(std::string& line, std::string_view s, char sep) {
    line += '"';
    line += s;
    line += '"';
    line += sep;
}

// The reals of the given tables at one index.
auto Tables(std::vector<PosTable*> tables, bool atRow) {
    // The lambda keeps pointers to the tables and reads them only when a row is written, so a
    // catalogue built once still gives the current values.
    return [tables = std::move(tables), atRow](const TPlace& at, char sep, std::string& line) {
        for (PosTable* t : tables) Real(line, (*t)[atRow ? at.r : at.p], sep);
    };
}
// The (first, second) of pair tables at one index.
auto Pairs(std::vector<PosPairTable*> tables, bool both, bool atRow) {
    return [tables = std::move(tables), both, atRow](const TPlace& at, char sep, std::string& line) {
        // The orbit stores run on over the turns and need the row, while data held once per unit
        // need the position.
        const int i = atRow ? at.r : at.p;
        for (PosPairTable* t : tables) {
            // Entry i of a pair table lies at 2i - 1 and 2i, so i = 3 reads elements 5 and 6.
            // Without both, the second one is left out, as for the closed orbit, which gives
            // positions but no slopes.
            Real(line, (*t)[2 * i - 1], sep);
            if (both) Real(line, (*t)[2 * i], sep);
        }
    };
}

std::vector<std::string> MatrixTitles(int row) {
    static const char plane[] = {'h', 'v', 's'};
    std::vector<std::string> titles;
    for (int col = 1; col <= 6; ++col) {
        // Two rows or columns belong to each plane, so (n - 1) / 2 picks the plane and (n - 1) % 2
        // the digit. Row 4, column 5 gives v, s, 2, 1, hence "vs21".
        std::string code = {plane[(row - 1) / 2], plane[(col - 1) / 2], char('1' + (row - 1) % 2),
                            char('1' + (col - 1) % 2)};
        titles.push_back("    " + code + "    ");
    }
    return titles;
}
std::vector<std::string> SigmaTitles(int row) {
    static const char* code[] = {"x_", "xp", "z_", "zp"};
    std::vector<std::string> titles;
    // Two letters for the row and two for the column, padded to 12 characters: row 2, column 3
    // gives "xpz_".
    for (int col = 1; col <= 4; ++col) titles.push_back(std::string("    ") + code[row - 1] + code[col - 1] + "    ");
    return titles;
}
auto MatrixRow(int row) {
    // Serves the normal and the condensed boxes alike, since the condensed rows lie in the same
    // tables and differ only in the position passed in at.p.
    return [row](const TPlace& at, char sep, std::string& line) {
        for (int col = 1; col <= 6; ++col) Real(line, RTable(row, col)[at.p], sep);
    };
}

const char* const MatrixCaptions[] = {
    "Trans Matrices Row 1: hh11, hh12, hv11, hv12, hs11, hs12", "Trans Matrices Row 2:  hh21, hh22, hv21, hv22, hs21, hs22",
    "Trans Matrices Row 3:  vh11, vh12, vv11, vv12, vs11, vs12", "Trans Matrices Row 4: vh21, vh22, vv21, vv22, vs21, vs22",
    "Trans Matrices Row 5: sh11, sh12, sv11, sv12, ss11, ss12", "Trans Matrices Row 6: sh21, sh22, sv21,s v22, ss21, ss22"};
const char* const SigmaCaptions[] = {
    "Sigma Matrices Row 1: x_x_, x_xp, x_z_, x_zp", "Sigma Matrices Row 2: xpx_, xpxp, xpz_, xpzp",
    "Sigma Matrices Row 3: z_x_, z_xp, z_z_, z_zp", "Sigma Matrices Row 4: zpx_, zpxp, zpz_, zpzp"};

// The 32 input-data columns of a unit, strengths in the normalised form and the frequency in MHz; the fringe
// integrals of the entry and the exit face side by side.
void InputData(const TPlace& at, char sep, std::string& line) {
    // The order of the cells below is that of the 32 titles of box 27, and a cell added or moved
    // here needs the same change there.
    const int p = at.p;
    for (double v : {BendAngleXOf(p), BendAngleZOf(p), EdgeAngle1[p], EdgeAngle2[p], QuadKOf(p), SextKOf(p),
                     ThinQuadKLOf(p), MultipoleKnLOf(p)})
        Real(line, v, sep);
    Int(line, MultipoleOrder[p], sep);
    Real(line, SkewQuadKOf(p), sep);
    Real(line, SolenoidKOf(p), sep);
    Int(line, SolenoidEnd1[p], sep);
    Int(line, SolenoidEnd2[p], sep);
    for (double v : {EBendAngleXOf(p), EBendAngleZOf(p), EQuadKOf(p), EMultipoleKnLOf(p), RFVoltage[p],
                     RFFrequencyOf(p), SyncPhase[p], CavityMode[p]})
        Real(line, v, sep);
    Int(line, UnitGroupCode[p], sep);
    for (double v : {VaneModulation[p], HalfGap[p], FringeInt[p], ExitFringeInt(p), RollAngle[p]}) Real(line, v, sep);
    // The four shape characters are joined into one cell, under the single title "Chamber".
    line += {ChamberShape1[p], ChamberShape2[p], ChamberShape3[p], ChamberShape4[p]};
    line += sep;
    for (double v : {WallsX[2 * p - 1], WallsX[2 * p], WallsZ[2 * p - 1], WallsZ[2 * p]}) Real(line, v, sep);
}

void Identifiers(const TPlace& at, char sep, std::string& line) {
    // The index is the running row and the names belong to the unit, so in a multi-turn table the
    // names repeat on each turn while the index goes on counting.
    Int(line, at.r, sep);
    Quoted(line, UnitName[at.p].view(), sep);
    Quoted(line, UnitAlias[at.p].view(), sep);
    Quoted(line, UnitType[at.p].view(), sep);
}

// Envelope columns: centre C at r, betatron B and dispersive D half-widths at p.
auto Envelope(PosTable& centre, PosPairTable& halfWidths) {
    return [&centre, &halfWidths](const TPlace& at, char sep, std::string& line) {
        // The centre moves from turn to turn, but the half-widths are held once per unit, hence
        // the two different indices.
        const double C = centre[at.r], B = halfWidths[2 * at.p - 1], D = halfWidths[2 * at.p];
        // From the lower edge to the upper one: with C = 2, B = 3 and D = 1 the cells are -2, 1,
        // 2, 3 and 6.
        for (double v : {C - D - B, C - D, C, C + D, C + D + B}) Real(line, v, sep);
    };
}

const std::vector<TBox>& Catalogue() {
    // Built at the first call and then kept, so the references and pointers to its boxes that
    // other functions hold stay valid. The order of the entries, not the box number, sets the
    // order of the columns in the file: the identifiers come first although they are box 2.
    static const std::vector<TBox> boxes = [] {
        std::vector<TBox> b;
        const std::vector<std::string> identifiers = {"   Index    ", "Element Name", " Alias name ", "Element Type"};
        const std::vector<std::string> twiss = {"   Beta-x   ", "  Alpha-x   ", "    Mu-x    ",
                                                "   Beta-z   ", "  Alpha-z   ", "    Mu-z    "};
        // Boxes 5, 35 and 6 share these cells. The same six tables hold uncoupled or Teng-Edwards
        // functions, and the status flags tell which; box 35 differs only in reading them at
        // condensed positions.
        auto twissCells = Tables({&BetaX, &AlphaX, &MuX, &BetaZ, &AlphaZ, &MuZ}, false);
        b.push_back({2, 1, "Identifiers: Index, Name, Alias, Type", LatticeReady, identifiers, Identifiers});
        b.push_back({1, 2, "Identifiers: Index, Name, Alias, Type", [] { return Flag(CondensedMatricesValid); },
                     identifiers, Identifiers});
        b.push_back({3, 1, "Lattice position: Length, Accumulated length", LatticeReady, {"   Length   ", "Total dist. "},
                     [](const TPlace& at, char sep, std::string& line) {
                         Real(line, UnitLength[at.p], sep);
                         // The running sum is kept by the row loop of ColumnFileText, because a
                         // cell writer sees just its own row.
                         Real(line, at.distance, sep);
                     }});
        // The beam must be confirmed as well as the lattice, because normalised strengths depend
        // on the beam's rigidity.
        b.push_back({27, 1, "Input data: Bend angles, edge angles, gradients etc.",
                     [] { return Flag(LatticePresent) && BeamIonConfirmed; },
                     {" Hor. Mbend ", " Vert. Mbend", "Edge angle-1", "Edge angle-2", "   k-Mquad  ", "  kk-Msext  ",
                      "  kL-MthinQ ", "  knL-Mlens ", "  Order n   ", "  ks-MskewQ ", "B-axis/B.rho", " Sol. end-1 ",
                      " Sol. end-2 ", " Hor. Ebend ", " Vert. Ebend", "  k-Equad   ", " knL-Elens  ", " RF Voltage ",
                      "  RF freq.  ", " Sync. phase", " Cavity mode", "    Ramp    ", " Modulation ", "  Half gap  ",
                      "  F int-1   ", "  F int-2   ", "  Rotation  ", "   Chamber  ", " Left wall  ", " Right wall ", " Lower wall ",
                      " Upper wall "},
                     InputData});
        b.push_back({4, 1, "Geometry: X, Y, Z, Horizontal angle, Tilt, Elevation", [] { return Flag(GeometryValid); },
                     {"X-coordinate", "Y-coordinate", "Z-coordinate", "Horiz. angle", " Tilt angle ", "Eleva. angle"},
                     [](const TPlace& at, char sep, std::string& line) {
                         const int p = at.p;
                         // The odd elements of the survey pairs are the coordinates and the even
                         // ones the angles: horizontal in X, tilt in Y and elevation in Z.
                         for (double v : {SurveyX[2 * p - 1], SurveyY[2 * p - 1], SurveyZ[2 * p - 1], SurveyX[2 * p],
                                          SurveyY[2 * p], SurveyZ[2 * p]})
                             Real(line, v, sep);
                     }});
        b.push_back({5, 1, "Trans. Twiss: beta-x, alpha-x, mu-x, beta-z, alpha-z. mu-z", [] { return Flag(TwissValid); },
                     twiss, twissCells});
        b.push_back({35, 2, "Trans. Twiss: beta-x, alpha-x, mu-x, beta-z, alpha-z. mu-z",
                     [] { return Flag(CondensedTwissValid); }, twiss, twissCells});
        b.push_back({6, 1, "Teng-Edwards: beta-1, alpha-1, mu-1, beta-2, alpha-2, mu-2",
                     [] { return Flag(TengEdwardsValid); },
                     {"   Beta-1   ", "  Alpha-1   ", "    Mu-1    ", "   Beta-2   ", "  Alpha-2   ", "    Mu-2    "},
                     twissCells});
        b.push_back({7, 1, "Longitudinal Twiss: beta-y, alpha-y, mu-y", [] { return Flag(LongTwissValid); },
                     {"   Beta-y   ", "  Alpha-y   ", "    Mu-y    "}, Tables({&BetaLong, &AlphaLong, &MuLong}, false)});
        b.push_back({28, 1, "Emittances: Exs, Ezs and Eys", [] { return Flag(TwissValid); },
                     {" Emitt. Ex  ", " Emitt. Ez  ", " Emitt. Ey  "},
                     Tables({&EmittanceX, &EmittanceZ, &EmittanceLong}, false)});
        b.push_back({8, 1, "Bunched Twiss: beta-x, alpha-x, beta-z, alpha-z", [] { return Flag(BunchedTwissValid); },
                     {"Beta-x bunch", "Alpha-x bnch", "Beta-z bunch", "Alpha-z bnch"},
                     Tables({&BetaX, &AlphaX, &BetaZ, &AlphaZ}, false)});
        b.push_back({9, 1, "Dispersion: Dx, DDx, Dz, DDz", [] { return Flag(TwissValid); },
                     {"     Dx     ", "   dDx/ds   ", "     Dz     ", "   dDz/ds   "},
                     Tables({&DispX, &DispPrimeX, &DispZ, &DispPrimeZ}, false)});
        // OrbitX and OrbitZ also serve the closed orbit and the coupling boxes. Each of these
        // boxes has its own flag, which is what tells the contents of the shared store.
        b.push_back({10, 1, "Trajectories: x-tr, dx-tr/ds, z-tr, dz-tr/ds", [] { return Flag(TrajectoryValid); },
                     {"  x-track   ", "dx-track/ds ", "  z-track   ", "dz-track/ds "}, Pairs({&OrbitX, &OrbitZ}, true, true)});
        b.push_back({11, 1, "Closed Orbits: xco,zco", [] { return Flag(ClosedOrbitValid); },
                     {"  x-C.O.    ", "   z-C.O.   "}, Pairs({&OrbitX, &OrbitZ}, false, true)});
        b.push_back({12, 1, "Beam Sizes: Sigma-x, Sigma-z", [] { return Flag(EnvelopesValid); },
                     {"  Sigma-x   ", "   Sigma-z  "}, [](const TPlace& at, char sep, std::string& line) {
                         Real(line, HalfWidthX(at.p), sep);
                         Real(line, HalfWidthZ(at.p), sep);
                     }});
        b.push_back({13, 1, "Horiz. Envelopes: x-inner, xp-inner, x-tr, xp-outer, x-outer",
                     [] { return Flag(EnvelopesValid); },
                     {"-x envelope ", "-xp envelope", "  x-track   ", "+xp envelope", "+x envelope "},
                     Envelope(EnvelopeCentreX, ResultPairsX)});
        b.push_back({14, 1, "Vert. Envelopes: z-lower, zp-lower, z-tr, zp-upper, z-upper",
                     [] { return Flag(EnvelopesValid); },
                     {"-z envelope ", "-zp envelope", "  z-track   ", "+zp envelope", "+z envelope "},
                     Envelope(EnvelopeCentreZ, ResultPairsZ)});
        b.push_back({15, 1, "Real Space Trajectory: Xtr, Ytr, Ztr", [] { return Flag(TrajectoryValid); },
                     {" Xtr-coord. ", " Ytr-coord. ", " Ztr-coord. "}, [](const TPlace& at, char sep, std::string& line) {
                         double X = 0, Y = 0, Z = 0, angle = 0, elevation = 0, d1 = 0, d2 = 0, d3 = 0;
                         // OrbitPoint takes the row together with its turn offset. It has more
                         // results than this box writes, so the others go into locals that are
                         // dropped.
                         OrbitPoint(X, Y, Z, angle, elevation, d1, d2, d3, at.r, at.t);
                         for (double v : {X, Y, Z}) Real(line, v, sep);
                     }});
        // Matrix rows 1 to 6 become boxes 16 to 21, the condensed ones below boxes 29 to 34, and
        // the sigma rows boxes 22 to 25.
        for (int row = 1; row <= 6; ++row)
            b.push_back({15 + row, 1, MatrixCaptions[row - 1], [] { return Flag(MatricesValid); }, MatrixTitles(row),
                         MatrixRow(row)});
        for (int row = 1; row <= 6; ++row)
            b.push_back({28 + row, 2, MatrixCaptions[row - 1], [] { return Flag(CondensedMatricesValid); },
                         MatrixTitles(row), MatrixRow(row)});
        for (int row = 1; row <= 4; ++row)
            b.push_back({21 + row, 1, SigmaCaptions[row - 1], [] { return Flag(SigmaValid); }, SigmaTitles(row),
                         [row](const TPlace& at, char sep, std::string& line) {
                             for (int col = 1; col <= 4; ++col) Real(line, SigmaTable(row, col)[at.p], sep);
                         }});
        // Unlike the trajectories in the same store, the coupling terms are read at the unit
        // position.
        b.push_back({36, 1, "Diff. and Sum coupling : C-real, C-imag, K-real, K-imag", [] { return Flag(CouplingValid); },
                     {"   C-real   ", "  C-imag    ", "   K-real   ", "  K-imag    "}, Pairs({&OrbitX, &OrbitZ}, true, false)});
        // With no titles and an empty Cells this box never adds a column; its data are written by
        // SeparatrixFileText.
        b.push_back({26, 3, "Separatrices: x1, xx1, step1, x2, xx2, step2, x3, xx3, step3, etc.",
                     [] { return Flag(SeparatricesValid); }, {}, nullptr});
        return b;
    }();
    return boxes;
}

const TBox& BoxOf(int box) {
    for (const TBox& b : Catalogue())
        if (b.Box == box) return b;
    // Reached for a number outside 1 to 36, as the catalogue has an entry for each number in that
    // range.
    throw std::out_of_range("No export box " + std::to_string(box) + ".");
}

bool AnyOf(const TExportBoxes& ticked, int group) {
    for (int b = 1; b <= ExportBoxCount; ++b)
        if (ticked[b] && ExportBoxGroup(b) == group) return true;
    return false;
}

}  // namespace

int ExportBoxGroup(int box) { return BoxOf(box).Group; }
std::string_view ExportBoxCaption(int box) { return BoxOf(box).Caption; }
// Evaluated anew on each call, so the answer follows the present state of the data.
bool ExportBoxEnabled(int box) { return BoxOf(box).Enabled(); }
std::vector<std::string> ExportColumnTitles(int box) { return BoxOf(box).Titles; }

// The first range with a ticked box decides. Boxes 5 and 26 together make a column file, in which
// 26 adds nothing, while 26 and 27 together make a separatrix file.
int ExportFileKind(const TExportBoxes& ticked) {
    for (int b = 1; b <= 25; ++b)
        if (ticked[b]) return ExportColumnFile;
    if (ticked[26]) return ExportSeparatrixFile;
    for (int b = 27; b <= ExportBoxCount; ++b)
        if (ticked[b]) return ExportColumnFile;
    return ExportNothing;
}

char ExportSeparator(int item) { return item == 1 ? ',' : item == 2 ? '\t' : ' '; }

std::string ColumnFileText(const TExportBoxes& ticked, char separator) {
    std::vector<const TBox*> columns;
    // The test of Cells keeps the separatrix box out, since calling its empty function would
    // throw.
    for (const TBox& b : Catalogue())
        if (ticked[b.Box] && b.Cells) columns.push_back(&b);
    std::string text;
    for (const TBox* b : columns)
        for (const std::string& title : b->Titles) text += "\"" + title + "\"     " + separator;
    text += "\r\n";
    auto row = [&](const TPlace& at) {
        for (const TBox* b : columns) b->Cells(at, separator, text);
        text += "\r\n";
    };
    // One condensed box turns the whole file into condensed rows, and normal boxes ticked with it
    // are then read at the condensed positions too.
    if (AnyOf(ticked, ExportCondensedGroup)) {
        // The condensed rows are numbered from 1 but stored from ExtraRowsFirst on: if that is
        // 101, row 3 reads position 103.
        for (int r = 1; r <= ExtraRowsCount; ++r) row({r, ExtraRowsFirst + r - 1, 0, 0});
        return text;
    }
    TPlace at;
    for (int r = 1; r <= TableRows; ++r) {
        // The integer division rounds down to whole turns. With 10 units, row 10 has t = 0 and p =
        // 10, row 11 has t = 10 and p = 1, and row 23 has t = 20 and p = 3. The test of UnitCount
        // prevents a division by zero.
        const int t = MultiTurn && UnitCount > 0 ? (r - 1) / UnitCount * UnitCount : 0;
        // Adds the length of the unit in the row before, so the sum stands at the entrance of the
        // present one. On the first row of a later turn r - 1 - t would be 0, so the last unit's
        // length is taken: with 10 units, row 11 adds unit 10 and row 12 adds unit 1. The sum is
        // not reset between turns.
        if (r > 1) at.distance += UnitLength[MultiTurn && r == t + 1 ? UnitCount : r - 1 - t];
        at.r = r;
        at.t = t;
        at.p = r - t;
        row(at);
    }
    return text;
}

std::string SeparatrixFileText(char separator) {
    std::string text;
    // Each line takes three points from each store, at three numbers per point. Starting points 1,
    // 4, ..., 1993 make the 665 lines.
    for (int i = 1; i <= 1993; i += 3) {
        for (PosPairTable* store : {&ResultPairsX, &ResultPairsLong}) {
            const PosPairTable& s = *store;
            for (int k = i; k <= i + 2; ++k) {
                // The three curves are interleaved, so the next point of the same curve lies three
                // points on. The last one read is point 1998, element 3995, which both stores must
                // be long enough to hold.
                const double a = s[2 * k - 1], b = s[2 * k], next = s[2 * (k + 3) - 1];
                Real(text, a, separator);
                Real(text, b, separator);
                // A next value of 9999.0 is passed on as the step instead of being subtracted
                // from: a = 2.5 gives 0.25 when next is 2.75, but 9999.0, not 9996.5, when next is
                // 9999.0.
                Real(text, next == 9999.0 ? 9999.0 : next - a, separator);
            }
        }
        text += "\r\n";
    }
    return text;
}

int WriteColumnFile(const std::string& path, const TExportBoxes& ticked, char separator) {
    // The whole text is made before the file is touched, so an exception while making it leaves
    // the old file alone.
    return WriteFileReplacing(path, ColumnFileText(ticked, separator));
}

int WriteSeparatrixFile(const std::string& path, char separator) {
    return WriteFileReplacing(path, SeparatrixFileText(separator));
}

}  // namespace latticor
