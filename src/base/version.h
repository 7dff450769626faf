// The release version, printed by --version and written into the manual page.
#pragma once

#define KV_VERSION "0.9.0"
