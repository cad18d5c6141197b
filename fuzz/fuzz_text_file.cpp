/*
 * Fuzzes text decoding, caption lines and subtitle merging with raw file bytes.
 */
#include "target.hpp"

KELVORA_FUZZ_TARGET(text_file)
