// The property-set iterator and the inclusive and exclusive sets: owned
// clones, growth, setAt rules, cursor and copies.
#include <gtest/gtest.h>

#include <memory>

#include "oxel/FormatCodecInclusivePropertySetInterface.h"
#include "oxel/FormatCodecIntProperty.h"
#include "oxel/FormatCodecPropertySetIterator.h"
#include "oxel/FormatCodecTransparency.h"

using namespace Oxel;

namespace {

// Gives -1 for a null pointer as well as for a property that is not an integer, since dynamic_cast
// of null is null. The items made below lie in 0 to 1000, so -1 cannot be mistaken for a stored
// value.
int valueOf(const FormatCodecPropertyInterface* p) {
  auto* i = dynamic_cast<const FormatCodecIntProperty*>(p);
  return i ? i->getValue() : -1;
}

FormatCodecIntProperty item(int value) { return FormatCodecIntProperty(0, 1000, value); }

TEST(FormatCodecPropertySetIterator, AddGrowsAndKeepsOrder) {
  // Room for 10 and 11 additions, so the last one has to grow the storage without losing or
  // reordering the first ten.
  FormatCodecPropertySetIterator it(10);
  for (int i = 0; i < 11; ++i) {
    const FormatCodecIntProperty p = item(i);
    it.add(&p);
  }
  // Adding null is ignored: the count checked next is 11, not 12.
  it.add(nullptr);
  ASSERT_EQ(it.getCount(), 11);
  int expected = 0;
  for (it.reset(); !it.isDone(); it.next()) {
    EXPECT_EQ(valueOf(it.getCurrent()), expected++);
    // Releasing the current item must neither move the cursor nor remove anything, as the loop
    // still visits 11 items and the count stays 11.
    it.releaseCurrent();
  }
  EXPECT_EQ(expected, 11);
  EXPECT_EQ(it.getCurrent(), nullptr);
  EXPECT_EQ(it.next(), 11);  // stays at the count
}

TEST(FormatCodecPropertySetIterator, ItemsAreClones) {
  FormatCodecPropertySetIterator it;
  FormatCodecIntProperty p = item(5);
  it.add(&p);
  p.setValue(6);
  EXPECT_NE(it.getCurrent(), &p);
  EXPECT_EQ(valueOf(it.getCurrent()), 5);
}

TEST(FormatCodecPropertySetIterator, SetAtRules) {
  const struct {
    const char* name;
    // The constructor argument, the number of items added beforehand, with values 0, 1 and so on,
    // and the index handed to setAt.
    int capacity, adds, index;
    int count;
    int valueAtIndex;  // -1: no item there
  } cases[] = {
      {"index equal to count appends", 5, 2, 2, 3, 99},
      {"index above count is ignored", 5, 2, 3, 2, -1},
      {"existing index is replaced", 5, 2, 1, 2, 99},
      {"index at capacity is ignored", 2, 2, 2, 2, -1},
      {"negative index is ignored", 5, 2, -1, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FormatCodecPropertySetIterator it(c.capacity);
    for (int i = 0; i < c.adds; ++i) {
      const FormatCodecIntProperty p = item(i);
      it.add(&p);
    }
    const FormatCodecIntProperty replacement = item(99);
    it.setAt(c.index, &replacement);
    // A null replacement must be ignored; otherwise the count checked next could change.
    it.setAt(0, nullptr);
    EXPECT_EQ(it.getCount(), c.count);
    // Stays -1 when the walk never reaches the index. With two items and index 3, the loop ends
    // after index 1 and nothing is found.
    int found = -1;
    int index = 0;
    for (it.reset(); !it.isDone(); it.next(), ++index)
      if (index == c.index) found = valueOf(it.getCurrent());
    EXPECT_EQ(found, c.valueAtIndex);
  }
}

TEST(FormatCodecPropertySetIterator, FindByKindAndCopy) {
  FormatCodecPropertySetIterator it;
  const FormatCodecIntProperty i = item(1);
  const FormatCodecTransparency t(TransparencyKeys);
  it.add(&i);
  EXPECT_EQ(it.findByKind(PropertyKindTransparency), nullptr);
  it.add(&t);
  it.add(&t);
  FormatCodecPropertyInterface* first = it.findByKind(PropertyKindTransparency);
  ASSERT_NE(first, nullptr);
  // One step from the start reaches index 1, the first transparency. This also shows that the
  // searches above did not move the cursor.
  it.next();
  EXPECT_EQ(first, it.getCurrent());  // the first one of that kind

  // Moves the source to its last item, so that a copy which took over the cursor would not start
  // at the integer.
  it.next();
  FormatCodecPropertySetIterator copy(it);
  EXPECT_EQ(copy.getCount(), 3);
  EXPECT_EQ(valueOf(copy.getCurrent()), 1);  // the copy starts at the first item
  EXPECT_NE(copy.findByKind(PropertyKindTransparency), first);
}

TEST(FormatCodecPropertySets, InclusiveSet) {
  FormatCodecInclusivePropertySetInterface set(3);
  EXPECT_EQ(set.getValueType(), PropertyValueTypeInclusiveSet);
  // Four additions to a set built for three force one growth.
  for (int i = 0; i < 4; ++i) {
    const FormatCodecIntProperty p = item(10 + i);
    set.add(&p);
  }
  ASSERT_EQ(set.getCount(), 4);
  EXPECT_EQ(valueOf(set.getItem(3)), 13);
  EXPECT_EQ(set.getItem(4), nullptr);
  EXPECT_EQ(set.getItem(-1), nullptr);

  std::unique_ptr<FormatCodecInclusivePropertySetInterface> copy(set.clone());
  EXPECT_EQ(copy->getCount(), 4);
  EXPECT_NE(copy->getItem(0), set.getItem(0));
  EXPECT_EQ(valueOf(copy->getItem(0)), 10);
  // The copy keeps the source's capacity (13 after one growth): index 12 is in.
  const FormatCodecIntProperty p = item(50);
  // The indices have to rise one by one, because setAt appends only at the current count: 4 is the
  // count at first, then 5, up to 12.
  for (int i = 4; i <= 12; ++i) copy->setAt(i, &p);
  copy->setAt(13, &p);  // no growth through setAt
  EXPECT_EQ(copy->getCount(), 13);
}

TEST(FormatCodecPropertySets, ExclusiveSetSelection) {
  FormatCodecExclusivePropertySetInterface set;
  EXPECT_EQ(set.getValueType(), PropertyValueTypeExclusiveSet);
  for (int i = 0; i < 3; ++i) {
    const FormatCodecIntProperty p = item(i);
    set.add(&p);
  }
  EXPECT_EQ(set.getDefaultIndex(), 0);
  EXPECT_EQ(set.getSelectedIndex(), 0);
  // Index 2 is the last valid one of three. The two refused calls after it must leave it selected,
  // and the clone has to carry it over.
  set.setSelectedIndex(2);
  set.setSelectedIndex(3);  // out of range: ignored
  set.setSelectedIndex(-1);
  EXPECT_EQ(set.getSelectedIndex(), 2);
  std::unique_ptr<FormatCodecExclusivePropertySetInterface> copy(set.clone());
  EXPECT_EQ(copy->getSelectedIndex(), 2);
  EXPECT_EQ(copy->getCount(), 3);
  EXPECT_EQ(valueOf(copy->getItem(copy->getSelectedIndex())), 2);
}

}  // namespace
