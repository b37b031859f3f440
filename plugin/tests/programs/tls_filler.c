// A module with thread-local data. Tests load copies of it under many names, so that the
// loader's count of thread-local modules moves on while an audio thread runs.
__thread char quorvin_tls_filler_data[64];

char* quorvin_tls_filler_touch(void) { return quorvin_tls_filler_data; }
