// Storage for the track settings, with the values they hold before the dialogue runs.
#include "settings/track_settings.h"

int BPM = 0;
int Number_of_Measures = 0;
int Number_of_phrase_reps = 0;
int Number_of_complete_reps = 0;
int Density_Bass = 0;
int Density_Toms = 0;
int Density_Snare = 0;
int Density_Hats = 0;
int track_length = 0;
int Slots_per_quarter = 2;
std::string filename = " ";
std::string filename2 = " ";
