#pragma once
// The one recordset interface of the exporter, in place of the database
// engine's object model. A DataSource is an open database, sheet file or
// ODBC connection; it lists its tables and runs a query into a Recordset,
// which hands out its records one after another, read-only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/core/value.h"

namespace dabrix {

// What an engine reports when something fails; shown as
// "DAO error %d, SOURCE = %s, DESCR = %s".
struct EngineError {
  long code = 0;
  std::string source;
  std::string description;
};
std::string describe(const EngineError& e);

struct FieldInfo {
  std::string name;        // UTF-8
  long declared_size = 0;  // characters for text, bytes for the rest
};

class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual const std::vector<FieldInfo>& fields() const = 0;
  // Moves to the next record and fills one value per field. Returns false
  // at the end; on failure returns false and sets *error.
  virtual bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) = 0;

  // A reader that hands its records to another thread can leave the last
  // step of a text, making it UTF-8 where the store kept other bytes, to
  // that thread: after defer_text_step, fetch leaves a text value as the
  // store gave it, and finish_text (safe on any thread, once per value)
  // makes it what fetch would have made it. Sources whose texts need no
  // such step ignore both.
  virtual void defer_text_step() {}
  virtual void finish_text(FieldValue&) const {}
};

class DataSource {
 public:
  virtual ~DataSource() = default;
  // The table definitions in the engine's order, names as the engine
  // reports them (UTF-8). nullopt with *error when the engine fails.
  virtual std::optional<std::vector<std::string>> list_tables(EngineError& error) = 0;
  // All columns of one table, which the caller has checked is in the list.
  virtual std::unique_ptr<Recordset> open_table(const std::string& table, EngineError& error) = 0;
  // A free SELECT statement; sources without SQL refuse it.
  virtual std::unique_ptr<Recordset> open_query(const std::string& sql, EngineError& error) = 0;
  // The connect text as the engine reports it.
  virtual std::string connect() const = 0;
};

}  // namespace dabrix
