// The entry point of the survey geometry: the one stored in the settings for the lattice, and the one held in
// pair 1 of the survey tables.
#pragma once

namespace latticor {

// X, Y, Z [m], horizontal, roll and elevation angles [rad].
struct TSurveyEntry {
    double X = 0, Y = 0, Z = 0, HorAngle = 0, Roll = 0, ElevAngle = 0;
};

// The entry point stored in Settings.
TSurveyEntry StoredSurveyEntry();
// The entry point in pair 1 of SurveyX, SurveyY, SurveyZ.
TSurveyEntry SurveyEntryOfTables();
// Stores pair 1 of the survey tables as the entry point in Settings.
void StoreSurveyEntry();

}  // namespace latticor
