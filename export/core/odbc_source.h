#pragma once
// ODBC back end through unixODBC: any data source by connection string, and
// Access files through the MDB Tools driver.
#include <memory>
#include <string>
#include <vector>

#include "export/core/recordset.h"

namespace dabrix {

// Connects read-only with a full ODBC connection string ("DSN=name" or
// "DRIVER=/path/lib.so;Database=..."). Never prompts. big5_as_latin1: the
// driver hands Big5 texts over as ISO-8859-1, one character a byte.
std::unique_ptr<DataSource> open_odbc(const std::string& connection_string, EngineError& error,
                                      bool big5_as_latin1 = false);

// The data source names the ODBC driver manager knows (the user's, then the
// system's), each once, in its order.
std::vector<std::string> list_odbc_data_sources();

// The value key has in the definition of data source dsn (the user's
// odbc.ini, then the system's), or empty.
std::string data_source_setting(const std::string& dsn, const std::string& key);

// A connection string ("ODBC;DSN=Shop;UID=ann;PWD=secret") as a window
// title shows it: every part but the password ones (PWD, PASSWORD).
std::string connection_title(const std::string& connection_string);

// The MDB Tools driver library: DABRIX_MDB_DRIVER when set, else the path
// found when the program was built.
std::string mdb_driver();
// The code page an Access 97 (Jet 3) file keeps its texts in, from its
// header; 0 for any other file (a later Jet keeps them in Unicode).
int jet3_code_page(const std::string& path);
// The connection string for an Access file through that driver.
std::string access_connection_string(const std::string& path);

}  // namespace dabrix
