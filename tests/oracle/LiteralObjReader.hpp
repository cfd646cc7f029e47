#ifndef TROVANE_TESTS_LITERALOBJREADER_HPP
#define TROVANE_TESTS_LITERALOBJREADER_HPP

#include <string>

// The OBJ reader in its plain form: the file read twice, line by line, each
// line through one reused string stream, with ordered maps per group. LoadObj
// must give the same meshes, messages and exit status for every input.
void LiteralLoadObj(const std::string& path);

#endif
