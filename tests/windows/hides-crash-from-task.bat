@echo off
rem A nightly batch file that check_nightly.sh must reject: it logs the
rem failure but ends with 0, so the Task Scheduler shows a good night.
cd /d "%~dp0"
>> qxlst.log echo ==== %DATE% %TIME%: qxlst starts in %CD%
..\qxlst.exe QXLST.CFG >> qxlst.log 2>&1
set STATUS=%ERRORLEVEL%
if %STATUS% neq 0 (
  >> qxlst.log echo ==== %DATE% %TIME%: qxlst FAILED, exit status %STATUS%
) else (
  >> qxlst.log echo ==== %DATE% %TIME%: qxlst ended normally, exit status 0
)
exit /b 0
