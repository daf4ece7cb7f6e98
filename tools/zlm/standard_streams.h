// How zlm's standard streams carry bytes. A system file's lines end in CR LF
// and zlm writes them through standard output, so that output must pass
// bytes through unchanged on every system.
#pragma once

// Called once at start, before anything is written.
void PrepareStandardStreams();
