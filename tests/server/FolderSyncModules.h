#pragma once

// The folder mirrors' process-wide objects for a test or benchmark: the listings, the listing
// modules and the controllers, made as the main screen makes them and freed in its closing order.

#include "core/ConfigClass.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAdvertSyncingModule.h"
#include "server/RESTPictureSyncingModule.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace PlateWiseTest {

// Config must be set first: the controllers take their folders from it.
inline void CreateFolderSyncModules()
{
    PictureFiles = new TFolderFiles;
    AdvertFiles = new TFolderFiles;
    RESTPictureSyncing = new TRESTPictureSyncing;
    RESTAdvertSyncing = new TRESTAdvertSyncing;
    PictureSyncing = new TPictureSyncingController(Config);
    AdvertSyncing = new TAdvertSyncingController(Config);
}

inline void FreeFolderSyncModules()
{
    if (PictureSyncing)
        PictureSyncing->AbortAll();
    if (AdvertSyncing)
        AdvertSyncing->AbortAll();
    delete std::exchange(PictureSyncing, nullptr);
    delete std::exchange(AdvertSyncing, nullptr);
    delete std::exchange(RESTPictureSyncing, nullptr);
    delete std::exchange(RESTAdvertSyncing, nullptr);
    delete std::exchange(PictureFiles, nullptr);
    delete std::exchange(AdvertFiles, nullptr);
    // Freed downloads go with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace PlateWiseTest
