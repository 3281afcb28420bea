#pragma once
// Names of the saved article files.

#include <QString>

#include <string>

// A file name (without extension) made from title: path separators, characters other file
// systems refuse and control characters (C0, DEL and C1) become "_"; blanks and dots are trimmed from both ends
// (no hidden files, no "." or ".."); at most 200 UTF-8 bytes, cut between characters; an empty
// result becomes "untitled".
QString SafeFileName(const QString& title);

// The values --name templates may use.
struct NameFields {
  std::string title;
  std::string host;
  std::string id;  // the last path segment without its extension
  int number = 0;  // the address's position in the input, from 1
};

// The template with {title}, {host}, {id} and {n} replaced (other text kept as it is), made
// safe by SafeFileName as a whole.
std::string ExpandNameTemplate(const QString& nameTemplate, const NameFields& fields);
