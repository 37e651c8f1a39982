// A FLAC file's loop as the LOOPSTART and LOOPLENGTH Vorbis comments that samplers read.
// libsndfile writes only its own set of comments, so it writes a placeholder of exactly the
// loop comments' size, which is then rewritten in place: nothing else in the file moves.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_replace.h"

// The comment value to give libsndfile before the first frame, for a loop of frames.
std::string flac_loop_placeholder(std::int64_t frames);

// Once libsndfile has closed the file: its placeholder comment becomes "LOOPSTART=0" and
// "LOOPLENGTH=frames". The empty text, or why it could not be done.
std::string write_flac_loop_comments(replacement_file& file, std::int64_t frames);
