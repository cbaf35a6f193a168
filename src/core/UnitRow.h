// The lattice row described once: every per-position table of the program with its role, and the row
// operations (copy, move, exchange, clear, back-up) built on that one list, so that a table added to the row
// is copied, moved, saved and cleared everywhere.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/OrbitAxis.h"

namespace latticor {

enum class RowRole {
    UnitData,   // the unit's own definition: name, type, parameters, chamber; carried by the lattice file
    UnitInput,  // entered per position and kept with the unit: kicks and misalignments
    Result,     // computed per position: matrices, optics, energies, orbits, survey, envelopes
};

// A pair table keeps the two values of position i in elements 2i-1 and 2i.
template <class T>
inline constexpr bool IsPairTable = std::is_same_v<std::remove_cv_t<T>, PosPairTable>;

// Calls f(table, role) for every per-position table, the unit data in the order of a whole-row table store.
template <class F>
void ForEachRowTable(F&& f) {
    constexpr RowRole D = RowRole::UnitData, I = RowRole::UnitInput, R = RowRole::Result;
    f(UnitName, D);
    f(UnitAlias, D);
    f(UnitType, D);
    f(UnitLength, D);
    f(BendAngleX, D);
    f(BendAngleZ, D);
    f(EdgeAngle1, D);
    f(EdgeAngle2, D);
    f(QuadK, D);
    f(SextK, D);
    f(ThinQuadKL, D);
    f(MultipoleKnL, D);
    f(MultipoleOrder, D);
    f(SkewQuadK, D);
    f(SolenoidK, D);
    f(SolenoidEnd1, D);
    f(SolenoidEnd2, D);
    f(EBendAngleX, D);
    f(EBendAngleZ, D);
    f(EQuadK, D);
    f(EMultipoleKnL, D);
    f(RFVoltage, D);
    f(SyncPhase, D);
    f(CavityMode, D);
    f(RFFrequency, D);
    f(VaneModulation, D);
    f(UnitGroupCode, D);
    f(RollAngle, D);
    f(HalfGap, D);
    f(FringeInt, D);
    f(FringeIntExit, D);
    f(ExitFringeOwn, D);
    f(ChamberShape1, D);
    f(ChamberShape2, D);
    f(ChamberShape3, D);
    f(ChamberShape4, D);
    f(WallsX, D);
    f(WallsZ, D);
    f(NormalisedDef, D);
    f(SliceOfPrevious, D);

    f(KickMemory, I);
    f(MomentumKickMemory, I);
    f(MisalignX, I);
    f(MisalignZ, I);
    f(MisalignXAngle, I);
    f(MisalignZAngle, I);
    f(MisalignTilt, I);
    f(AxisOffset, I);
    f(AxisSlope, I);
    f(AxisCross, I);
    f(AxisCrossSlope, I);
    f(AxisRoll, I);
    f(AxisMagnet, I);
    f(AxisFaces, I);
    f(AxisMomentum, I);
    f(AxisRowAngles, I);
    f(AxisRowFaces, I);
    f(AxisRowLength, I);
    f(AxisRowNormalised, I);

    for (PosTable* t : {&R11, &R12, &R13, &R14, &R15, &R16, &R21, &R22, &R23, &R24, &R25, &R26, &R31, &R32, &R33,
                        &R34, &R35, &R36, &R41, &R42, &R43, &R44, &R45, &R46, &R51, &R52, &R53, &R54, &R55, &R56,
                        &R61, &R62, &R63, &R64, &R65, &R66})
        f(*t, R);
    for (PosTable* t : {&BetaX, &AlphaX, &BetaZ, &AlphaZ, &DispX, &DispPrimeX, &DispZ, &DispPrimeZ, &MuX, &MuZ,
                        &BetaLong, &AlphaLong, &MuLong, &EmittanceX, &EmittanceZ, &EmittanceLong})
        f(*t, R);
    for (PosTable* t : {&Sigma11, &Sigma12, &Sigma13, &Sigma14, &Sigma21, &Sigma22, &Sigma23, &Sigma24, &Sigma31,
                        &Sigma32, &Sigma33, &Sigma34, &Sigma41, &Sigma42, &Sigma43, &Sigma44})
        f(*t, R);
    for (PosTable* t : {&KinEnergy, &Momentum, &Transmission, &MomentumOffset, &EnvelopeMomentumOffset,
                        &MomentumSpread, &EnvelopeCentreX, &EnvelopeCentreZ, &EnvelopeCentreLong})
        f(*t, R);
    for (PosPairTable* t : {&OrbitX, &OrbitZ, &OrbitLong, &SurveyX, &SurveyY, &SurveyZ, &ResultPairsX,
                            &ResultPairsZ, &ResultPairsLong})
        f(*t, R);
}

// Calls f(table) for the tables of one role.
template <class F>
void ForEachRowTable(RowRole role, F&& f) {
    ForEachRowTable([&](auto& t, RowRole r) {
        if (r == role) f(t);
    });
}

// The slot(s) of position i in a table: one element, or the two of a pair table.
template <class T>
void CopyRowSlot(T& t, int dst, int src) {
    if constexpr (IsPairTable<T>) {
        t[2 * dst - 1] = t[2 * src - 1];
        t[2 * dst] = t[2 * src];
    } else {
        t[dst] = t[src];
    }
}

// Number of tables of one role.
int RowTableCount(RowRole role);

// Copies the tables of one role from row src to row dst.
void CopyRowPart(int dst, int src, RowRole role);
// Sets the tables of one role at row i to zero, blank text and false.
void ZeroRowPart(int i, RowRole role);
// Copies row first of every per-position table into rows first + 1..last, table by table in one sweep.
void RepeatRow(int first, int last);
// Copies the first of count slots of size bytes at p into the others, doubling the filled part with each copy:
// a few block copies however long the run.
void RepeatFirstSlot(unsigned char* p, std::size_t size, std::size_t count);
// Exchanges rows a and b in the unit data and, with withInput, in the kicks and misalignments.
void ExchangeRows(int a, int b, bool withInput);
// Moves rows first..last by shift places (negative: towards row 1) in the unit data and, with withInput, in the
// kicks and misalignments; the rows left behind keep what they held. Rows pushed beyond the lattice's
// MaxPositions positions are lost.
void MoveRowBlock(int first, int last, int shift, bool withInput);
// Clears row i to a new unit: the unit data as CopyUnitRow(i, 0) sets it, no kicks, no misalignments.
void ClearUnitAndInput(int i);

// One row's unit data, kicks and misalignments kept apart from the tables (the editor's line memories).
class TSavedRow {
public:
    // An empty entry: the row a cleared unit has (made with the new-unit defaults of Settings as they are now).
    TSavedRow();
    // Row i as it is now (the same as an empty entry that then takes row i, without making that entry first).
    explicit TSavedRow(int i);
    // Takes row i.
    void Take(int i);
    // Writes the saved row into row i.
    void Put(int i) const;
    const TUnitName& Name() const { return name_; }
    const TTypeKey& Type() const { return type_; }
    // Byte for byte the same saved row.
    friend bool operator==(const TSavedRow& a, const TSavedRow& b) { return a.bytes_ == b.bytes_; }

private:
    struct Sized {};
    explicit TSavedRow(Sized);
    std::vector<unsigned char> bytes_;
    TUnitName name_;
    TTypeKey type_;
};

// Copies of tables and variables, put back by Restore: the roll-back of a refused operation.
class TStateBackup {
public:
    TStateBackup() = default;
    TStateBackup(const TStateBackup&) = delete;
    TStateBackup& operator=(const TStateBackup&) = delete;

    // Keeps rows 1..rows of every per-position table (all of them by default); Restore writes back those rows.
    void KeepRowTables(int rows = MaxSlots);
    template <class T>
    void Keep(T& object) {
        held_.push_back(std::make_unique<HeldObject<T>>(object));
    }
    // Keeps a state that its own module holds and puts back (a class with Restore() const), made in place.
    template <class T>
    void KeepHeld() {
        held_.push_back(std::make_unique<HeldState<T>>());
    }
    void Restore() const;

private:
    struct Held {
        virtual ~Held() = default;
        virtual void Restore() const = 0;
    };
    template <class T>
    struct HeldObject final : Held {
        explicit HeldObject(T& object) : live(object), copy(std::make_unique<T>(object)) {}
        void Restore() const override { live = *copy; }
        T& live;
        std::unique_ptr<T> copy;
    };
    template <class T>
    struct HeldState final : Held {
        void Restore() const override { state.Restore(); }
        T state;
    };
    // Rows 1..rows of every per-position table as one block of bytes (each table's slots lie together).
    struct HeldRows final : Held {
        explicit HeldRows(int rows);
        ~HeldRows() override;
        HeldRows(const HeldRows&) = delete;
        HeldRows& operator=(const HeldRows&) = delete;
        void Restore() const override;
        int rows;
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;  // the block's size, at least the rows' bytes
    };
    std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace latticor
