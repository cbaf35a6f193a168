// The objective of numerical matching: the mismatch factor of the optics against the wanted values, the moves
// of one matching variable inside its limits with its link partner and series following, and the optics
// recalculation between them, behind one interface that every minimiser works through.
#pragma once

namespace latticor {

// A factor below this counts as matched.
constexpr double MatchedFactor = 1e-14;

// What a minimiser sees of the problem: n variables with limits that can be stepped, set and read, a
// recalculation after the moves, and the factor of the last recalculation.
class TMatchObjective {
public:
    virtual ~TMatchObjective() = default;
    virtual int VariableCount() const = 0;
    // Adds h to variable i (1..n); false when the move is refused, and then nothing has changed.
    virtual bool Step(int i, double h) = 0;
    // Sets variable i to x; false when refused (the old value stays).
    virtual bool Set(int i, double x) = 0;
    virtual double Get(int i) const = 0;
    // The base step of variable i, from which a minimiser sizes its steps.
    virtual double BaseStep(int i) const = 0;
    // Brings the factor up to date with the moves made since the last call.
    virtual void Recalculate() = 0;
    virtual double Factor() const = 0;
};

// The sum of the weighted squared deviations of the actual optics (exit N+1, MidPoint1, MidPoint2) from the
// wanted values (N+3, N+4, N+5), with the special exit conditions; 0 when every weight is 0.
double MismatchFactor();
// Adds step to variable i, refusing (ok false, nothing changed) a value outside its limits or, for a position
// variable, a negative length; the link partner takes ratio x the new value and both series follow.
void StepMatchVariable(bool& ok, int i, double step);
// The same with x assigned instead of a step added.
void SetMatchVariable(bool& ok, int i, double x);
// The values of variables 1..MatchVarCount into values[1..].
void GetMatchValues(double (&values)[25]);
// Element matrices and Twiss functions of the whole line (coupled when MatchCoupled), no geometry, no sigma.
void RecalcMatchOptics();
// The step setting of variable i's kind: StepScatterer or StepLength (kinds 1, 9), StepAngle (2..5),
// StepGradient (6, 7), StepSolenoid (8), 0.001 otherwise.
double MatchStepSetting(int i);

// The matching variables of the lattice as an objective.
class TLatticeMatchObjective final : public TMatchObjective {
public:
    int VariableCount() const override;
    bool Step(int i, double h) override;
    bool Set(int i, double x) override;
    double Get(int i) const override;
    double BaseStep(int i) const override;
    void Recalculate() override;
    double Factor() const override;
};

}  // namespace latticor
