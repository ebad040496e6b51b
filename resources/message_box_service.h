#pragma once

#include "session/box_service.h"

// The box service on QMessageBox: every text is plain text, never markup.
class MessageBoxService : public BoxService {
  public:
    BoxAnswer Show(const BoxRequest& request) override;
};
