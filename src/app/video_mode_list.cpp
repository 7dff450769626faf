/*
 * Three arrays indexed by choice hold the names shown by the Video Mode setting, the "%dx%d" text
 * those names point to, and each mode's pixel size. build_video_mode_list fills them and points
 * the setting at the names, and video_mode_size reads the sizes back by the same index.
 */
#include "app/video_mode_list.h"

#include <cstdio>

#include "config/settings.h"
#include "platform/video.h"

enum { VIDEO_MODE_CHOICES = DISPLAY_MODE_LIMIT + 2 };

static char mode_labels[VIDEO_MODE_CHOICES][24];
static const char *mode_names[VIDEO_MODE_CHOICES];
static int mode_sizes[VIDEO_MODE_CHOICES][2];

void build_video_mode_list() {
  int count = 0;
  mode_names[count++] = "Default Fullscreen";
  mode_names[count++] = "Windowed";
  const display_mode *list = display_modes();
  // The loop stops at the first zero-width entry, or once every slot is used, so at most
  // DISPLAY_MODE_LIMIT modes are listed.
  for (const display_mode *m = list; m->width != 0 && count < VIDEO_MODE_CHOICES; m++) {
    // Modes whose depth differs from the first listed mode's depth are skipped.
    if (m->depth != list[0].depth) continue;
    snprintf(mode_labels[count], sizeof mode_labels[count], "%dx%d", (int)m->width, (int)m->height);
    mode_names[count] = mode_labels[count];
    mode_sizes[count][0] = m->width;
    mode_sizes[count][1] = m->height;
    count++;
  }
  settings.video_mode.names = mode_names;
  settings.video_mode.data_names = nullptr;
  settings.video_mode.count = count;
  settings.video_mode.selected = 0;
}

void video_mode_size(int index, int *width, int *height) {
  // A size is read only while the setting still points at this file's names; the two fixed
  // entries, an index past the count or any other names table give 0 x 0.
  bool listed = index >= 2 && index < settings.video_mode.count && settings.video_mode.names == mode_names;
  *width = listed ? mode_sizes[index][0] : 0;
  *height = listed ? mode_sizes[index][1] : 0;
}
