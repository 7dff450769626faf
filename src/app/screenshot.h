// Screenshots into the personal folder.
#pragma once

void take_screenshot();
