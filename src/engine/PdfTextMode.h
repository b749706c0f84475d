#pragma once

// The command-line mode "--pdf-text FILE": prints the PDF text of FILE and ends
// the process before any engine, window or application object exists, so the
// engine tools can reach the PDF reader through the executable's path.

// Looks through the arguments (the program path included) for the first
// "--pdf-text". Returns -1 when there is none or it is the last argument (start
// normally); otherwise writes the text of the file named right after it to
// standard output and returns 0, or writes "not a readable PDF\n" to standard
// error and returns 1.
int runPdfTextMode(int argc, char** argv);
