#pragma once

#include "oxel/Export.h"

struct Size;

namespace Oxel {

class DataBuffer;
class DataModel;

// A source of rows, pulled from the top row down. A consumer sizes a
// DataBuffer to getRowBytes and calls getNextRow while getRowsRemaining is
// above 0. Whoever is handed a provider owns it and deletes it.
class OXEL_API RowProviderInterface {
 public:
  virtual ~RowProviderInterface();
  // Writes the next row into out (at least getRowBytes bytes).
  virtual void getNextRow(DataBuffer& out) = 0;
  virtual int getRowsRemaining() const = 0;
  // Width and height of the rows delivered.
  virtual Size& getSize(Size& out) const = 0;
  // Model of the rows delivered, owned by the provider.
  virtual const DataModel* getDataModel() const = 0;
  // Each row carries runs (spans) narrower than the width.
  virtual bool hasRuns() const = 0;
  // The next run of the current row.
  virtual bool getNextRun(int& start, int& length) = 0;
  virtual void resetRuns() = 0;
  // Runs in the current row; 0 or less means nothing to draw.
  virtual int getRunCount() const = 0;
  virtual int getRowBytes() const = 0;
  virtual bool isValid() const = 0;
};

}  // namespace Oxel
