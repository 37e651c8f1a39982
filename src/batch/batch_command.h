// drumdice batch MANIFEST.csv --out DIR [--shard I/N] [--jobs N]: the rows of a manifest rendered as single runs.
#pragma once

#include <iosfwd>

// argv[0] is "batch". Returns the exit status: 0 when every row of the shard is done, 1 when a
// row failed or the folder could not be written, 2 for a mistake on the command line or in
// the manifest (then nothing is written). SIGINT or SIGTERM ends the batch as the signal
// would, once the rows in hand are cleaned away.
int run_batch_command(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
