/*
 * Fuzzes the go-to time reader: an accepted time must be neither NaN nor negative.
 */
#include "target.hpp"

KELVORA_FUZZ_TARGET(goto_time)
