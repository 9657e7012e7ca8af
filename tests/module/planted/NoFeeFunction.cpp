// A library under the fee library's name that does not export GetFreeFees.
extern "C" [[gnu::visibility("default")]] int GetFreeFee() { return 1; }
