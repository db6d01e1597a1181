@echo off
rem A nightly batch file that check_nightly.sh must reject: "if errorlevel 1"
rem is false for a crash's negative status, so the night is logged as
rem normal and the task ends with 0.
cd /d "%~dp0"
>> qxlst.log echo ==== %DATE% %TIME%: qxlst starts in %CD%
..\qxlst.exe QXLST.CFG >> qxlst.log 2>&1
if errorlevel 1 (
  >> qxlst.log echo ==== %DATE% %TIME%: qxlst FAILED, exit status %ERRORLEVEL%
  exit /b 1
)
>> qxlst.log echo ==== %DATE% %TIME%: qxlst ended normally, exit status 0
exit /b 0
