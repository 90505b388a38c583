function [peak, resident, was_reset] = process_memory(reset)
% PROCESS_MEMORY  This process's peak and current resident memory in bytes,
%   from /proc/self/status (VmHWM and VmRSS); NaN where the system keeps no
%   such file. The peak is the highest since the process started or since
%   the last reset. PROCESS_MEMORY(true) then resets it to the current
%   figure (Linux: /proc/self/clear_refs); WAS_RESET says whether it could,
%   and where it could not, later peaks are the process's highest so far.
peak = NaN;
resident = NaN;
was_reset = false;
fid = fopen('/proc/self/status', 'r');
if fid < 0
  return;
end
text = fread(fid, Inf, 'char=>char')';
fclose(fid);
peak = kilobytes(text, 'VmHWM') * 1024;
resident = kilobytes(text, 'VmRSS') * 1024;
if nargin > 0 && reset
  fid = fopen('/proc/self/clear_refs', 'w');
  if fid >= 0
    was_reset = fprintf(fid, '5') == 1;
    was_reset = fclose(fid) == 0 && was_reset;
  end
end
end

function v = kilobytes(text, name)
v = NaN;
found = regexp(text, [name ':\s*(\d+)\s*kB'], 'tokens', 'once');
if ~isempty(found)
  v = str2double(found{1});
end
end
