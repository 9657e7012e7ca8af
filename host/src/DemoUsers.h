// The demo users of a demo database, with the demo passwords the README names.
#pragma once

class UserStore;

// Clerk 1001 (every right), restricted clerk 1002 (isBillAll "2"), viewer 1003 (no rights);
// the password of each is "demo" followed by the user code.
void SeedDemoUsers(UserStore& store);
