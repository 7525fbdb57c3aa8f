#pragma once

#include <string>

// Writes the sample database (部署, 社員, 商品, 売上明細) to `path`, replacing
// any file there; `salesRows` rows of 売上明細. Returns an error text, empty
// on success.
std::string writeSampleDatabase(const std::string &path, long salesRows);
