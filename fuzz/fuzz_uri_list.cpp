/*
 * Fuzzes the clipboard path reader: its paths must be absolute and survive rewriting.
 */
#include "target.hpp"

KELVORA_FUZZ_TARGET(uri_list)
