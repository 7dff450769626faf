// kv_manpage FILE: writes the manual page korvath.6 from the game's option
// table, the same rows that --help prints.
#include <cstdio>

#include "app/command_line.h"
#include "base/version.h"

// The only argument names the output file. A wrong argument count or a failed open returns 1
// before anything is written.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kv_manpage FILE\n");
    return 1;
  }
  FILE *f = fopen(argv[1], "w");
  if (!f) {
    perror(argv[1]);
    return 1;
  }
  // The date field of the header is left empty, and the version string fills the source field.
  fprintf(f, ".TH KORVATH 6 \"\" \"korvath %s\" \"Games\"\n", KV_VERSION);
  fputs(".SH NAME\nkorvath \\- motocross riding and racing simulator\n"
        ".SH SYNOPSIS\n.B korvath\n[\\fIoptions\\fR] [\\fIDEMO\\fB.kvdemo\\fR]\n"
        ".SH DESCRIPTION\n"
        "Korvath is a motocross and supercross simulator for one player: ride a dirt bike\n"
        "over outdoor tracks and stadium courses, race robot riders or other players over\n"
        "the network, and watch or record demos. A demo file named on the command line is\n"
        "played back.\n",
        f);
  // The option rows are printed between the description and the environment sections.
  option_print_man_options(f, &KORVATH_OPTIONS);
  fputs(".SH ENVIRONMENT\n"
        ".TP\n.B KV_HOME\nThe game folder holding the data archive; by default the program's own folder.\n"
        ".TP\n.B XDG_DATA_HOME\nWhere the personal folder is made; by default \\fI~/.local/share\\fR.\n"
        ".SH FILES\n"
        ".TP\n.I $XDG_DATA_HOME/Korvath/\nThe personal folder: settings, demos, results, screenshots.\n"
        ".TP\n.I $XDG_DATA_HOME/Korvath/lastlog.txt\nThe log of the last run; attach it to a problem report.\n"
        ".SH BUGS\nReport a problem with the output of \\fBkorvath \\-\\-version\\fR and the log file above.\n",
        f);
  // A failure reported at close, such as a buffered write that could not be flushed, also returns
  // 1.
  return fclose(f) == 0 ? 0 : 1;
}
