// The host's command interface: what a toolbar or menu asks of a command it shows, the
// hand-over of the host when the command is created, and the click.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gis/host.h"

namespace durv {

// A bitmap handle; 0 means no bitmap.
using BitmapHandle = std::intptr_t;

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual bool Enabled() const = 0;
    virtual bool Checked() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string Caption() const = 0;
    virtual std::string Tooltip() const = 0;
    virtual std::string Message() const = 0;
    virtual std::string HelpFile() const = 0;
    virtual std::int32_t HelpContextID() const = 0;
    virtual BitmapHandle Bitmap() const = 0;
    virtual std::string Category() const = 0;
    // Called once by the host that creates the command, with itself.
    virtual void OnCreate(std::shared_ptr<IApplication> hook) = 0;
    virtual void OnClick() = 0;
};

}  // namespace durv
