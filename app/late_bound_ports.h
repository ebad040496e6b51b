#pragma once

#include "session/message_sender.h"
#include "session/ui_ports.h"

// Stand-ins for objects that are made after the widgets that need them: the server
// connection needs the main frame, and the frame's pages need the connection and its cam
// grid. Each stand-in forwards to its target once the wiring has bound it.
class SenderRelay : public MessageSender {
  public:
    void Bind(MessageSender& target) { target_ = &target; }
    bool SendToServer(const std::string& text) override { return target_->SendToServer(text); }
    std::string WireBytes(const QString& text) const override { return target_->WireBytes(text); }

  private:
    MessageSender* target_ = nullptr;
};

class CamGridRelay : public CamGrid {
  public:
    void Bind(CamGrid& target) { target_ = &target; }
    void OpenCamView(const QString& address, const QString& name) override {
        target_->OpenCamView(address, name);
    }
    void CloseCamView(const QString& name) override { target_->CloseCamView(name); }
    void CloseAllCamViews() override { target_->CloseAllCamViews(); }
    void SetCamViewerUserName(const QString& name) override { target_->SetCamViewerUserName(name); }

  private:
    CamGrid* target_ = nullptr;
};
