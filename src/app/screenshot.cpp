#include "app/screenshot.h"

void take_screenshot() {}
