function [peak, resident] = process_memory()
% PROCESS_MEMORY  This process's peak and current resident memory in bytes,
%   from /proc/self/status (VmHWM and VmRSS); NaN where the system keeps no
%   such file. The peak is the process's highest so far: nothing resets it.
peak = NaN;
resident = NaN;
fid = fopen('/proc/self/status', 'r');
if fid < 0
  return;
end
text = fread(fid, Inf, 'char=>char')';
fclose(fid);
peak = kilobytes(text, 'VmHWM') * 1024;
resident = kilobytes(text, 'VmRSS') * 1024;
end

function v = kilobytes(text, name)
v = NaN;
found = regexp(text, [name ':\s*(\d+)\s*kB'], 'tokens', 'once');
if ~isempty(found)
  v = str2double(found{1});
end
end
