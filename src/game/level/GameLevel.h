// GameLevel: the reader shared by every game's level file. A level file is a
// small single-byte XML document whose root element "level" carries the
// level's scalar settings as attributes and its lists as child sections. The
// reader hands each attribute to the derived class (in ascending name order)
// and offers every start element inside "level" to it; a derived class reads
// the sections it knows and ignores the rest.
#pragma once

#include <cstddef>
#include <string>

namespace Kite {

class XMLParser;
class XMLItem;

class GameLevel {
 public:
  GameLevel() = default;
  virtual ~GameLevel() = default;
  GameLevel(const GameLevel&) = delete;
  GameLevel& operator=(const GameLevel&) = delete;

  // Forgets everything read before (nothing here).
  virtual void Reset() {}
  // Reads one "level" element whose start item is item; false when the item
  // is no "level" start or the parser has failed.
  virtual bool ReadLevel(XMLParser& parser, XMLItem& item);
  // Offered every start element inside "level"; a section reader consumes its
  // section and returns whether the parser is free of errors.
  virtual bool ReadChild(XMLParser& parser, XMLItem& item);
  // One attribute of "level".
  virtual void SetParam(const std::string& name, const std::string& value);

  // Reads a level file (through the pak-aware file layer) into the object.
  // False only when the file cannot be opened; a syntax error stops reading
  // and keeps what was read so far.
  bool Load(const std::string& path);
  // The same for a file already in memory; name is used in messages.
  bool LoadFromMemory(const void* data, size_t size, const std::string& name);

  // The file read last (for messages of derived classes).
  const std::string& GetPath() const { return mPath; }
  // What was wrong with the file read last, empty when nothing: a syntax
  // error (with its line; a file cut short is one), or no "level" element
  // at all. Load keeps what it read
  // either way; a game that cannot play such a level refuses it.
  const std::string& GetReadFault() const { return mReadFault; }

 private:
  void ReadItems(XMLParser& parser);

  std::string mPath;
  std::string mReadFault;
  bool mLevelFound = false;
};

}  // namespace Kite
