// The beam state that the beam dialogs change while they are open (the ion, the entry energy and momentum, and the
// beam scalars computed from them), kept as a dialog opens so that it can be given back when the dialog is left
// without its change.
#pragma once

#include <string>

#include "core/Globals.h"

namespace latticor {

struct TBeamState {
    int chargeState, neutronCount, particleIndex, massNumber, chargeSign;
    std::string ionName;
    double restMass, kinEnergy, momentum, relGamma, relBeta, revolutionTime, magRigidity, elecRigidity;

    static TBeamState Keep() {
        return {ChargeState, NeutronCount, ParticleIndex, MassNumber, ChargeSign, IonName.str(), RestMass,
                KinEnergy[1], Momentum[1], RelGamma, RelBeta, RevolutionTime, MagRigidity, ElecRigidity};
    }
    void Restore() const {
        ChargeState = chargeState;
        NeutronCount = neutronCount;
        ParticleIndex = particleIndex;
        MassNumber = massNumber;
        ChargeSign = chargeSign;
        IonName = ionName;
        RestMass = restMass;
        KinEnergy[1] = kinEnergy;
        Momentum[1] = momentum;
        RelGamma = relGamma;
        RelBeta = relBeta;
        RevolutionTime = revolutionTime;
        MagRigidity = magRigidity;
        ElecRigidity = elecRigidity;
    }
};

}  // namespace latticor
