// The render settings of `run_opts` derived from the configuration values,
// before the command line is parsed (so options override them).
#pragma once
#include "base/run_options.h"

void run_options_derive(run_options *o);
