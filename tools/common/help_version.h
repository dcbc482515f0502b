// --help and --version, which every tool answers alike: its usage, or its name and the
// project's version ("vexa-fetch 0.1.0"), on standard output.
#pragma once

// True when an argument before any "--" is --help (or -h) or --version and the answer was
// printed; the tool then ends with status 0 without looking at the rest of its command line.
bool answer_help_or_version(int argc, char** argv, const char* tool, const char* usage);
