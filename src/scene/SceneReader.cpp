/*
 * Walks a pull parser with one reader method per element kind. Each method takes the start item
 * already read and consumes items up to its matching end, handing nested starts to the reader one
 * level down. The body sets the resource group. Its direct objects write their attributes into the
 * root, and nested ones are made by the factory and appended to their parent unless their id
 * repeats there. Tracks and keys go into the object being read, and a depth counter limits
 * nesting.
 */
#include "scene/SceneReader.h"

#include <algorithm>
#include <memory>

#include "resources/XMLParser.h"
#include "scene/SceneController.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneObject.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneSound.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Names compare as wide strings, exactly and with case.
bool IsStart(const XMLItem& item, const wchar_t* name) { return item.kind == XML_START && item.value == name; }
bool IsEnd(const XMLItem& item, const wchar_t* name) { return item.kind == XML_END && item.value == name; }

// Reads past the rest of the element whose start was read last, up to and
// with its end, however deep it nests.
void SkipElement(XMLParser& parser) {
  XMLItem item;
  // The counter starts at 1 for the start already read: items start a, start b, end b, end a, end
  // object take it to 2, 3, 2, 1, 0. The loop also stops if the parser runs out first.
  for (int open = 1; open > 0 && parser.NextItem(item);) {
    if (item.kind == XML_START)
      ++open;
    else if (item.kind == XML_END)
      --open;
  }
}

}  // namespace

SceneObject* CreateStandardSceneObject(const std::string& type) {
  if (type == "dummy") return new SceneObject();
  if (type == "sprite") return new SceneSprite();
  if (type == "text") return new SceneText();
  if (type == "polygon") return new ScenePolygon();
  if (type == "sound") return new SceneSound();
  if (type == "controller") return new SceneController();
  if (type == "emitter") return new SceneEmitter();
  return new SceneSprite();
}

bool SceneReader::ReadFile(const std::string& path) {
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile(path)) return false;
  return ReadParser(parser);
}

bool SceneReader::ReadParser(XMLParser& parser) {
  XMLItem item;
  bool anyElement = false;
  while (parser.NextItem(item)) {
    // Every top-level start counts as an element, and ReadSceneBody passes over any that is not a
    // body, so this loop then meets that element's inner items one by one.
    if (item.kind != XML_START) continue;
    anyElement = true;
    ReadSceneBody(item, parser);
  }
  mXmlError = parser.HasError();
  if (mXmlError) {
    mXmlErrorText = XmlFault(parser);
  } else if (!anyElement) {
    // An empty file (or one of blanks and comments) is no document: nothing
    // in it can play.
    mXmlError = true;
    mXmlErrorText = StrFormat("Unexpected End of File: No Element on line %d",
                              static_cast<int>(std::max<int32_t>(parser.GetCurrentLine(), 1)));
  }
  // True even after a syntax error; the error is reported through HadXmlError and GetXmlErrorText.
  return true;
}

bool SceneReader::ReadSceneBody(const XMLItem& item, XMLParser& parser) {
  if (parser.HasError() || !IsStart(item, L"body")) return false;
  mResourceGroup = WStringToString(item.GetAttribute(L"resource_group"));
  XMLItem child;
  while (parser.NextItem(child) && !IsEnd(child, L"body")) {
    if (child.kind == XML_START) ReadSceneObject(child, parser, nullptr);
  }
  return !parser.HasError();
}

bool SceneReader::ReadSceneObject(const XMLItem& item, XMLParser& parser, SceneObject* parent) {
  if (parser.HasError() || !IsStart(item, L"object")) return false;
  if (item.attributes.empty()) return false;
  if (mDepth >= kMaxDepth) {
    // Too deep to read: left out whole, so that the readers around it stay
    // on their own elements.
    SkipElement(parser);
    mTooDeep = true;
    return false;
  }
  std::unique_ptr<SceneObject> made;
  // An object read without a parent is not made at all: its attributes and contents go into the
  // root.
  SceneObject* target = mRoot;
  if (parent != nullptr) {
    std::string type = WStringToString(item.GetAttribute(L"type"));
    made.reset(mFactory != nullptr ? mFactory->CreateSceneObject(type) : CreateStandardSceneObject(type));
    if (made == nullptr) return false;
    target = made.get();
  }
  // Every attribute, type and id included, is offered to the object as a property.
  for (const auto& [name, value] : item.attributes) target->SetProperty(WStringToString(name), WStringToString(value));
  // A duplicate id is read to its end and then dropped with all it holds.
  if (parent != nullptr) {
    // A parent's id set is filled from its existing children the first time that parent is seen,
    // so objects already in the tree count as duplicates too.
    auto [ids, fresh] = mChildIds.try_emplace(parent);
    if (fresh)
      for (SceneObject* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ids->second.insert(c->mId);
    // Only a new id lets the parent take ownership. Otherwise made keeps the object, and its
    // contents are still read into it below.
    if (ids->second.insert(target->mId).second) {
      SceneObject::AppendChild(parent, target);
      made.release();
    }
  }

  ++mDepth;
  XMLItem child;
  while (parser.NextItem(child) && !IsEnd(child, L"object")) {
    if (child.kind != XML_START) continue;
    // A start that is neither childs nor animations is tried as a bare animation. Any other
    // element name is passed over alone, and its inner items then reach this same loop.
    if (!ReadSceneChilds(child, parser, target) && !ReadSceneAnimations(child, parser, target)) {
      ReadSceneAnimation(child, parser, target);
    }
  }
  --mDepth;
  target->SelectAnimation("");
  // A dropped duplicate, with everything read into it, moves to mDropped here.
  if (made != nullptr) mDropped.push_back(std::move(made));
  return !parser.HasError();
}

bool SceneReader::ReadSceneChilds(const XMLItem& item, XMLParser& parser, SceneObject* object) {
  if (parser.HasError() || !IsStart(item, L"childs")) return false;
  XMLItem child;
  while (parser.NextItem(child) && !IsEnd(child, L"childs")) {
    if (child.kind == XML_START) ReadSceneObject(child, parser, object);
  }
  return !parser.HasError();
}

bool SceneReader::ReadSceneAnimations(const XMLItem& item, XMLParser& parser, SceneObject* object) {
  if (parser.HasError() || !IsStart(item, L"animations")) return false;
  XMLItem child;
  while (parser.NextItem(child) && !IsEnd(child, L"animations")) {
    if (child.kind == XML_START) ReadSceneAnimation(child, parser, object);
  }
  return !parser.HasError();
}

bool SceneReader::ReadSceneAnimation(const XMLItem& item, XMLParser& parser, SceneObject* object) {
  if (parser.HasError() || !IsStart(item, L"animation")) return false;
  SceneAnimation* track = object->AddAnimation("");
  if (item.attributes.empty()) return false;
  // Each attribute is handed to the track as a pair of strings.
  for (const auto& [name, value] : item.attributes) track->SetAttribute(WStringToString(name), WStringToString(value));
  XMLItem child;
  while (parser.NextItem(child) && !IsEnd(child, L"animation")) {
    if (child.kind == XML_START) ReadSceneKey(child, parser, object, track);
  }
  return !parser.HasError();
}

bool SceneReader::ReadSceneKey(const XMLItem& item, XMLParser& parser, SceneObject* object, SceneAnimation* track) {
  if (parser.HasError() || !IsStart(item, L"key") || item.attributes.empty()) return false;
  // The object makes the key, so the key is of the kind that this object's ApplyKey and StoreKey
  // expect.
  std::unique_ptr<SceneObjectKey> key(object->CreateKey());
  key->frame = 0;  // a key that names no frame lands at frame 0
  for (const auto& [name, value] : item.attributes) key->SetAttribute(WStringToString(name), WStringToString(value));
  // The frame attribute, or 0, picks the track key that receives the values. The temporary key is
  // freed on return.
  track->AddKey(key->frame);
  track->GetKey(key->frame)->CopyFrom(key.get());
  return true;
}

}  // namespace Kite
