// The credits text of Morvane's About box: eleven lines joined by line feeds,
// no line feed after the last.
//
//   1  "e-mail: " + the maker's e-mail address
//   2  "Web: http://" + the maker's web address
//   3  (empty)
//   4  "This program uses SQLite library 2.8.6 by " + the SQLite author
//   5  the SQLite author's company: name - line of business
//   6  the SQLite author's telephone number
//   7  "e-mail: " + the SQLite author's e-mail address
//   8  "Web: " + the SQLite library's web address
//   9  (empty)
//  10  "BeOS port of SQLite library by " + the porter's name
//  11  "e-mail: " + the porter's e-mail address
//
// The names, addresses and number are build settings (about/CMakeLists.txt).
#ifndef MORVANE_ABOUT_ABOUTCREDITS_H
#define MORVANE_ABOUT_ABOUTCREDITS_H

// A text that lives as long as the program.
const char* AboutCredits();

#endif
