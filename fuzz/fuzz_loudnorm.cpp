/*
 * Fuzzes the loudnorm block reader: values judged usable must be plain numbers.
 */
#include "target.hpp"

KELVORA_FUZZ_TARGET(loudnorm)
