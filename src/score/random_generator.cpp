// The run's one generator, made at compile time so that it is ready before any code runs.
#include "score/random_generator.h"

constinit random_generator run_generator{1};
