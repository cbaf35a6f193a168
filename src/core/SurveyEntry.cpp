// The survey entry point in the settings and in the survey tables.
#include "core/SurveyEntry.h"

#include "core/Globals.h"

namespace latticor {

TSurveyEntry StoredSurveyEntry() {
    const TSettings& s = Settings;
    return {s.SurveyStartX, s.SurveyStartY, s.SurveyStartZ, s.SurveyStartAngleH, s.SurveyStartRoll,
            s.SurveyStartElevation};
}

TSurveyEntry SurveyEntryOfTables() { return {SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]}; }

void StoreSurveyEntry() {
    Settings.SurveyStartX = SurveyX[1];
    Settings.SurveyStartAngleH = SurveyX[2];
    Settings.SurveyStartY = SurveyY[1];
    Settings.SurveyStartRoll = SurveyY[2];
    Settings.SurveyStartZ = SurveyZ[1];
    Settings.SurveyStartElevation = SurveyZ[2];
}

}  // namespace latticor
