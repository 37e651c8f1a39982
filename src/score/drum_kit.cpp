// The kit's file names. The snare's files are numbered 26, 52, 40, 45, 48 in variant order.
#include "score/drum_kit.h"

// Two constant tables tie each kit file to its voice and variant, and the lookups below turn a
// voice into a position in them. Each table keeps a voice's five variants together in ascending
// order, so the index of variant 1 plus variant - 1 reaches any of them: the snare starts at 5, so
// its variant 3 is entry 7. Regrouping or reordering rows would break that arithmetic. Drums and
// cymbals are indexed separately, both from 0.
const std::array<kit_entry, kKitFiles> kKitLoadOrder = {{
    {"V_23_kick_big_amb.txt", drum::bass, 1},
    {"V_24_kick_big_amb.txt", drum::bass, 2},
    {"V_25_kick_big_amb.txt", drum::bass, 3},
    {"V_26_kick_big_amb.txt", drum::bass, 4},
    {"V_27_kick_big_amb.txt", drum::bass, 5},
    {"V26_snare_tight.txt", drum::snare, 1},
    {"V52_snare_tight.txt", drum::snare, 2},
    {"V40_snare_tight.txt", drum::snare, 3},
    {"V45_snare_tight.txt", drum::snare, 4},
    {"V48_snare_tight.txt", drum::snare, 5},
    {"V_04Tom_1.txt", drum::tom1, 1},
    {"V_05Tom_1.txt", drum::tom1, 2},
    {"V_06Tom_1.txt", drum::tom1, 3},
    {"V_07Tom_1.txt", drum::tom1, 4},
    {"V_08Tom_1.txt", drum::tom1, 5},
    {"V_04Tom_2.txt", drum::tom2, 1},
    {"V_05Tom_2.txt", drum::tom2, 2},
    {"V_06Tom_2.txt", drum::tom2, 3},
    {"V_07Tom_2.txt", drum::tom2, 4},
    {"V_08Tom_2.txt", drum::tom2, 5},
    {"V_04Floor_tom.txt", drum::floor_tom, 1},
    {"V_05Floor_tom.txt", drum::floor_tom, 2},
    {"V_06Floor_tom.txt", drum::floor_tom, 3},
    {"V_07Floor_tom.txt", drum::floor_tom, 4},
    {"V_08Floor_tom.txt", drum::floor_tom, 5},
}};

// Indexes here start again at 0: closed hi-hat 0, open hi-hat 5, crash 10, ride 15, pedal hi-hat
// 20. The array's size is fixed by kCymbalKitFiles, so a row left out would still compile and
// leave a null file name at the end.
const std::array<kit_entry, kCymbalKitFiles> kCymbalLoadOrder = {{
    {"V_01_hihat_closed.txt", drum::hihat_closed, 1},
    {"V_02_hihat_closed.txt", drum::hihat_closed, 2},
    {"V_03_hihat_closed.txt", drum::hihat_closed, 3},
    {"V_04_hihat_closed.txt", drum::hihat_closed, 4},
    {"V_05_hihat_closed.txt", drum::hihat_closed, 5},
    {"V_01_hihat_open.txt", drum::hihat_open, 1},
    {"V_02_hihat_open.txt", drum::hihat_open, 2},
    {"V_03_hihat_open.txt", drum::hihat_open, 3},
    {"V_04_hihat_open.txt", drum::hihat_open, 4},
    {"V_05_hihat_open.txt", drum::hihat_open, 5},
    {"V_01_crash.txt", drum::crash, 1},
    {"V_02_crash.txt", drum::crash, 2},
    {"V_03_crash.txt", drum::crash, 3},
    {"V_04_crash.txt", drum::crash, 4},
    {"V_05_crash.txt", drum::crash, 5},
    {"V_01_ride.txt", drum::ride, 1},
    {"V_02_ride.txt", drum::ride, 2},
    {"V_03_ride.txt", drum::ride, 3},
    {"V_04_ride.txt", drum::ride, 4},
    {"V_05_ride.txt", drum::ride, 5},
    {"V_01_hihat_pedal.txt", drum::hihat_pedal, 1},
    {"V_02_hihat_pedal.txt", drum::hihat_pedal, 2},
    {"V_03_hihat_pedal.txt", drum::hihat_pedal, 3},
    {"V_04_hihat_pedal.txt", drum::hihat_pedal, 4},
    {"V_05_hihat_pedal.txt", drum::hihat_pedal, 5},
}};

namespace {

// The index in a table of a voice's first file; 0 for a voice it does not hold.
template <std::size_t N>
int first_in(const std::array<kit_entry, N>& table, drum which)
{
    // The scan stops at the first match, which is variant 1 only because each voice's rows begin
    // with it.
    for (std::size_t k = 0; k < N; ++k)
        if (table[k].which == which) return static_cast<int>(k);
    // This is also the index of the table's first voice, so the result alone does not tell a
    // missing voice from that one; is_cymbal says which table holds a voice.
    return 0;
}

}  // namespace

int first_variant(drum which) { return first_in(kKitLoadOrder, which); }

std::filesystem::path kit_file_path(const std::filesystem::path& folder, const char* file_name)
{
    return folder.empty() ? std::filesystem::path(file_name) : folder / file_name;
}

int first_cymbal_variant(drum which) { return first_in(kCymbalLoadOrder, which); }

const char* drum_name(drum which)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // voice added without a name.
    switch (which) {
    case drum::bass: return "bass drum";
    case drum::tom1: return "tom 1";
    case drum::tom2: return "tom 2";
    case drum::floor_tom: return "floor tom";
    case drum::snare: return "snare";
    case drum::hihat_closed: return "closed hi-hat";
    case drum::hihat_open: return "open hi-hat";
    case drum::crash: return "crash";
    case drum::ride: return "ride";
    case drum::hihat_pedal: return "pedal hi-hat";
    }
    // Reached only by a value outside the enumerators. Every result is a string literal, which the
    // caller must not free.
    return "drum";
}
