// The matching state between the sheets the user edits and what the minimisers read: the value, limits and
// clamping of a matching variable, the collection of the variables from the table-14 marks, the condition
// table of table 15 and the optics refresh after a change.
#pragma once

#include <string>

namespace latticor {

// The lattice parameter that variable kind 1..8 changes at position p (kind 6: QuadK for QUADR, SBEND and RBEND,
// ThinQuadKL for any other type); kind 9 gives the length that the position moves (the unit's own for a SCATR,
// else the one before it). Throws for kind 0.
double& MatchParameter(int p, int kind);
// The data-sheet column that carries that parameter to the unit's series.
int MatchParameterColumn(int p, int kind);
// Copies the parameter of kind at p to every unit of p's name.
void ApplyMatchParameter(int p, int kind);

// The current value of variable i (1..24).
double MatchVariableValue(int i);
// Limit class 1..6 of a kind (0 for kinds 0 and 9).
int MatchLimitClass(int kind);
// True when variable i lies within MatchVarLimits[i], bounds included; kinds 0 and 9 are always in range.
bool MatchVariableInLimits(int i);
// Moves variable i to the nearer bound when it lies outside its limits, carries it to its series, then
// RefreshMatchOptics.
void ClampMatchVariable(int i);
// Fills MatchVars, MatchLinks and, for kinds 1..8, MatchVarLimits from the table-14 marks and limits.
void CollectMatchVariables();
// The first logical limit column of a kind's class on table 14 (13, 15, ... 23; 4 for other kinds).
int MatchLimitColumn(int kind);

// Recomputes matrices, Twiss functions and geometry (sigma matrices when they are valid), coupled when
// MatchCoupled; then the longitudinal functions when they are valid. Failures are shown by the calculation.
void RefreshMatchOptics();

// Which quantity rows 9 and 10 show: 3 half-widths, 2 emittances, 1 phases (the later switch wins), 0 none.
int MatchThirdPairMode();
// The weight of quantity q (1..14: BetaX, AlphaX, BetaZ, AlphaZ, DispX, DDispX, DispZ, DDispZ, MuX, MuZ, EmitX,
// EmitZ, WidthX, WidthZ) at point 1 Mid1, 2 Mid2, 3 Exit.
double& MatchWeight(int point, int q);
// fill: the existing values of the condition table from the optics, and, until BoundaryCondsSet, the wanted
// values and weights; !fill: the start values, entry emittances, wanted values and weights where the
// minimisers read them (nothing before the table was first filled). The wanted entry emittances (or those of
// the wanted entry half-widths) keep to the limit of every emittance, and the wanted entry Twiss values and
// dispersions to the ranges of the settings file (core/SettingRanges.h): beyond them nothing is stored, refusal
// says why (EmittanceRefusal, TSettingRange::Refusal) and the result is false.
bool TransferMatchConditions(bool fill, std::string* refusal = nullptr);
// True when some condition of the table counts: a non-zero weight at the exit or at an active intermediate point.
bool MatchConditionsActive();

}  // namespace latticor
