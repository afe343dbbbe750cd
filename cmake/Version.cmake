# The program's version and build number; the Windows version block reads both.
set(KESTREL_VERSION 1.1.21)
set(KESTREL_BUILD_NUMBER 31)
