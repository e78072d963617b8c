#pragma once

// What the library session hands to parts of the library built on top of it:
// the two lazily made paging systems, detaching tiled images from their
// source file, and the component queries of XML image descriptions. Each
// function is the single place where the session reaches that part.

class PointerSlotTable;

namespace Oxel {

class DelayLoadPageSystem;
class DirectReadPagingSystem;
class FileSpecifier;
class Image;
class PagingSystemInterface;

// A new delay-load paging system over the page volume, or null.
DelayLoadPageSystem* makeDelayLoadPageSystem(PagingSystemInterface* pageVolume);
void destroyDelayLoadPageSystem(DelayLoadPageSystem* system);

// A new direct-read paging system, or null.
DirectReadPagingSystem* makeDirectReadPagingSystem();
void destroyDirectReadPagingSystem(DirectReadPagingSystem* system);

// When image is a tiled image, makes every tiled image of the table that
// reads from the same source close its file and move its delay-loaded tiles
// into the page volume. Called with the session lock and the table's lock held.
void detachTiledImagesFromFile(Image& image, PointerSlotTable& images);

// Component queries of an XML image description.
int countDescriptionComponents(const FileSpecifier& description);
bool findDescriptionComponentFile(const FileSpecifier& description, int index,
                                  FileSpecifier& path, int* frame);

}  // namespace Oxel
