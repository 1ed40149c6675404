#include "core/app/ItemPages.h"
#include "core/app/FeedbackViewController.h"
#include "core/base/TabViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/QuarrowRecycleTabViewController.h"
#include "flows/WarrantyPageViewController.h"
#include "tests/audio_camera/CameraViewController.h"
#include "tests/audio_camera/HeadphoneJackViewController.h"
#include "tests/audio_camera/HeadphoneViewController.h"
#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "tests/audio_camera/MusicPlayTestViewController.h"
#include "tests/audio_camera/SiriViewController.h"
#include "tests/input/FiveFingerTouchViewController.h"
#include "tests/input/ForceTouchViewController.h"
#include "tests/input/KeyboardLedViewController.h"
#include "tests/input/KeyboardViewController.h"
#include "tests/input/LeftClickViewController.h"
#include "tests/input/RightClickViewController.h"
#include "tests/input/TouchBarViewController.h"
#include "tests/input/TouchIdViewController.h"
#include "tests/input/TouchPadViewController.h"
#include "tests/ports/BluetoothViewController.h"
#include "tests/ports/ChargePortViewController.h"
#include "tests/ports/HdmiViewController.h"
#include "tests/ports/MapViewController.h"
#include "tests/ports/NetworkViewController.h"
#include "tests/ports/SdCardViewController.h"
#include "tests/ports/ThunderboltViewController.h"
#include "tests/ports/UsbViewController.h"
#include "tests/power_display/BatteryManualViewController.h"
#include "tests/power_display/BatteryTestViewController.h"
#include "tests/power_display/BatteryViewController.h"
#include "tests/power_display/DiskSmartViewController.h"
#include "tests/power_display/DisplayViewController.h"
#include "tests/power_display/FanViewController.h"
#include "tests/power_display/LightSensorViewController.h"
#include "tests/power_display/SystemInfoViewController.h"
#include "tests/power_display/TemperatureViewController.h"

void ItemPages::addAllPages(TabViewController *tabs)
{
    tabs->addTabItem(QStringLiteral("Keyboard"), new KeyboardViewController);
    tabs->addTabItem(QStringLiteral("TouchPad"), new TouchPadViewController);
    tabs->addTabItem(QStringLiteral("Camera"), new CameraViewController);
    tabs->addTabItem(QStringLiteral("MicrophoneAndSpeaker"), new MicrophoneAndSpeakerViewController);
    tabs->addTabItem(QStringLiteral("Headphone"), new HeadphoneViewController);
    tabs->addTabItem(QStringLiteral("USB"), new UsbViewController);
    tabs->addTabItem(QStringLiteral("Thunderbolt"), new ThunderboltViewController);
    tabs->addTabItem(QStringLiteral("HDMI"), new HdmiViewController);
    tabs->addTabItem(QStringLiteral("SDcard"), new SdCardViewController);
    tabs->addTabItem(QStringLiteral("Bluetooth"), new BluetoothViewController);
    tabs->addTabItem(QStringLiteral("Display"), new DisplayViewController);
    tabs->addTabItem(QStringLiteral("BatteryHealth"), new BatteryViewController);
    tabs->addTabItem(QStringLiteral("Fan"), new FanViewController);
    tabs->addTabItem(QStringLiteral("Temperature"), new TemperatureViewController);
    tabs->addTabItem(QStringLiteral("DiskSMART"), new DiskSmartViewController);
    tabs->addTabItem(QStringLiteral("WiFi"), new NetworkViewController);
    tabs->addTabItem(QStringLiteral("ForceTouch"), new ForceTouchViewController);
    tabs->addTabItem(QStringLiteral("LightSensor"), new LightSensorViewController);
    tabs->addTabItem(QStringLiteral("TouchID"), new TouchIdViewController);
    tabs->addTabItem(QStringLiteral("KeyboardLed"), new KeyboardLedViewController);
    tabs->addTabItem(QStringLiteral("SystemInfo"), new SystemInfoViewController);
    tabs->addTabItem(QStringLiteral("FiveFingerTouch"), new FiveFingerTouchViewController);
    tabs->addTabItem(QStringLiteral("LeftClick"), new LeftClickViewController);
    tabs->addTabItem(QStringLiteral("RightClick"), new RightClickViewController);
    tabs->addTabItem(QStringLiteral("HeadphoneJack"), new HeadphoneJackViewController);
    tabs->addTabItem(QStringLiteral("ChargePort"), new ChargePortViewController);
    tabs->addTabItem(QStringLiteral("MusicPlay"), new MusicPlayTestViewController);
    tabs->addTabItem(QStringLiteral("BatteryTest"), new BatteryTestViewController);
    tabs->addTabItem(QStringLiteral("LocationTest"), new MapViewController);
    tabs->addTabItem(QStringLiteral("SiriTest"), new SiriViewController);
    tabs->addTabItem(QStringLiteral("BatteryManual"), new BatteryManualViewController);
    tabs->addTabItem(QStringLiteral("TouchBar"), new TouchBarViewController);
    tabs->addTabItem(QStringLiteral("QuarrowCosmetics"), new QuarrowRecycleCosmeticsViewController);
    tabs->addTabItem(QStringLiteral("ContactPage"), new ContactViewController);
    tabs->addTabItem(QStringLiteral("WarrantyPage"), new WarrantyPageViewController);
    tabs->addTabItem(TabViewController::RecycleTabIdentifier, new QuarrowRecycleTabViewController);
}
